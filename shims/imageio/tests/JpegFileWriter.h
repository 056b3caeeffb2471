// libjpeg writing a test picture to a file: its defaults set for the size and samples given
// (1: grey, 3: RGB); the caller changes what its file needs, then writes rows or coefficients.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include <jpeglib.h>

struct JpegFileWriter {
    JpegFileWriter(const std::string& path, int width, int height, int components)
        : file(std::fopen(path.c_str(), "wb"))
    {
        EXPECT_NE(file, nullptr) << path;
        cinfo.err = jpeg_std_error(&err);
        jpeg_create_compress(&cinfo);
        jpeg_stdio_dest(&cinfo, file);
        cinfo.image_width = JDIMENSION(width);
        cinfo.image_height = JDIMENSION(height);
        cinfo.input_components = components;
        cinfo.in_color_space = components == 1 ? JCS_GRAYSCALE : JCS_RGB;
        jpeg_set_defaults(&cinfo);
    }
    JpegFileWriter(const JpegFileWriter&) = delete;
    JpegFileWriter& operator=(const JpegFileWriter&) = delete;
    ~JpegFileWriter()
    {
        jpeg_destroy_compress(&cinfo);
        if (file)
            std::fclose(file);
    }

    // Codes every row as `fill` gives it (the row's index, its samples), and ends the file.
    void writeRows(const std::function<void(int y, uint8_t* row)>& fill)
    {
        jpeg_start_compress(&cinfo, TRUE);
        std::vector<uint8_t> row(size_t(cinfo.image_width) * size_t(cinfo.input_components));
        while (cinfo.next_scanline < cinfo.image_height) {
            fill(int(cinfo.next_scanline), row.data());
            JSAMPROW r = row.data();
            jpeg_write_scanlines(&cinfo, &r, 1);
        }
        finish();
    }

    // Ends the file (after rows or coefficients written by the caller) and closes it.
    void finish()
    {
        jpeg_finish_compress(&cinfo);
        if (file)
            std::fclose(file);
        file = nullptr;
    }

    FILE* file;
    jpeg_compress_struct cinfo;
    jpeg_error_mgr err;
};
