// Message digest of RFC 1321. Look identifiers are the digests of their files' paths.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>

class MD5 {
public:
    typedef uint32_t size_type;  // lengths are counted in 32 bits

    MD5();
    explicit MD5(const std::string& text);  // already finalised

    void init();
    void update(const unsigned char* input, size_type length);
    void update(const char* input, size_type length);
    MD5& finalize();
    std::string hexdigest() const;  // empty until finalised
    std::string string() const;     // raw digest bytes up to the first zero byte

private:
    void transform(const unsigned char block[64]);
    static void encode(unsigned char* output, const uint32_t* input, size_type length);
    static void decode(uint32_t* output, const unsigned char* input, size_type length);

    bool finalized;
    unsigned char buffer[64];
    uint32_t count[2];  // bits, low word first
    uint32_t state[4];
    unsigned char digest[16];
};

std::ostream& operator<<(std::ostream& out, const MD5& md5);
std::string md5(const std::string& text);
