#pragma once
// The processing pipeline's tile: width and height without the border, and the border width,
// in pixels. Set once at start-up (before the image pool is made, which sizes its blocks from
// them); read everywhere else.

struct TileSize
{
    static int s_width;
    static int s_height;
    static int s_pad;
};
