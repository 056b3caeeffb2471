/*
 * Computes MD5 digests of byte streams, in one go through md5() or in pieces through update() and
 * finalize(). Input gathers in a 64-byte buffer, and each full block passes through transform(),
 * which folds it into the four state words. finalize() sends the padding and the bit count through
 * the same update() path, writes the state out as the digest and stops further input until init()
 * runs. Until then the text forms are empty.
 */
#include "MD5.h"

#include <cstring>
#include <ostream>

namespace {

inline uint32_t F(uint32_t x, uint32_t y, uint32_t z) { return (x & y) | (~x & z); }
inline uint32_t G(uint32_t x, uint32_t y, uint32_t z) { return (x & z) | (y & ~z); }
inline uint32_t H(uint32_t x, uint32_t y, uint32_t z) { return x ^ y ^ z; }
inline uint32_t I(uint32_t x, uint32_t y, uint32_t z) { return y ^ (x | ~z); }
// n must lie between 1 and 31, since a shift by 32 is undefined; the entries of kShift run from 4
// to 23.
inline uint32_t rotl(uint32_t x, int n) { return (x << n) | (x >> (32 - n)); }

template <uint32_t (*Fn)(uint32_t, uint32_t, uint32_t)>
inline void step(uint32_t& a, uint32_t b, uint32_t c, uint32_t d, uint32_t x, int s, uint32_t ac)
{
    a = rotl(a + Fn(b, c, d) + x + ac, s) + b;
}

// Per-round shifts and the sine-derived constants of RFC 1321.
const int kShift[4][4] = {{7, 12, 17, 22}, {5, 9, 14, 20}, {4, 11, 16, 23}, {6, 10, 15, 21}};
const uint32_t kT[64] = {
    0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
    0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
    0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
    0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
    0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
    0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
    0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
    0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391,
};

}  // namespace

MD5::MD5()
{
    init();
}

MD5::MD5(const std::string& text)
{
    init();
    update(text.data(), static_cast<size_type>(text.size()));
    finalize();
}

// Also the way to reuse an object: it lowers finalized, and while that flag is up update() ignores
// its input.
void MD5::init()
{
    finalized = false;
    std::memset(buffer, 0, sizeof buffer);
    count[0] = count[1] = 0;
    state[0] = 0x67452301;
    state[1] = 0xefcdab89;
    state[2] = 0x98badcfe;
    state[3] = 0x10325476;
    std::memset(digest, 0, sizeof digest);
}

void MD5::update(const unsigned char* input, size_type length)
{
    if (!input || length == 0 || finalized)
        return;
    // count is in bits, so this is the number of bytes waiting in buffer: after 70 bytes, count is
    // 560 and index is 6.
    size_type index = (count[0] >> 3) & 0x3f;
    // The sum wraps at 32 bits; a result smaller than the number added means a carry into the high
    // word.
    if ((count[0] += length << 3) < (length << 3))
        ++count[1];
    // The top three bits that length << 3 pushes out belong to the high word.
    count[1] += length >> 29;

    const size_type firstPart = 64 - index;
    size_type i = 0;
    // With 6 bytes waiting and 130 arriving, 58 complete the buffer, one block of 64 is hashed
    // straight from the input, and the last 8 are kept for later.
    if (length >= firstPart) {
        std::memcpy(&buffer[index], input, firstPart);
        transform(buffer);
        for (i = firstPart; i + 63 < length; i += 64)
            transform(&input[i]);
        index = 0;
    }
    std::memcpy(&buffer[index], &input[i], length - i);
}

void MD5::update(const char* input, size_type length)
{
    update(reinterpret_cast<const unsigned char*>(input), length);
}

MD5& MD5::finalize()
{
    static const unsigned char padding[64] = {0x80};
    if (finalized)
        return *this;

    unsigned char bits[8];
    // The length is saved before padding, because update() adds the padding to count as well.
    encode(bits, count, 8);
    const size_type index = (count[0] >> 3) & 0x3f;
    // Padding stops at byte 56 of a block, leaving 8 for the length. With 3 bytes waiting it is 53
    // long; with 60 waiting it is 60 long and runs into a second block.
    const size_type padLen = index < 56 ? 56 - index : 120 - index;
    update(padding, padLen);
    update(bits, 8);
    encode(digest, state, 16);

    std::memset(buffer, 0, sizeof buffer);
    count[0] = count[1] = 0;
    // Raised only after both update() calls, which would otherwise return without doing anything.
    finalized = true;
    return *this;
}

std::string MD5::hexdigest() const
{
    if (!finalized)
        return std::string();
    static const char digits[] = "0123456789abcdef";
    std::string text;
    for (unsigned char b : digest) {
        text += digits[b >> 4];
        text += digits[b & 0x0f];
    }
    return text;
}

// A digest that holds a zero byte comes out shorter than 16 characters, so different digests can
// give the same text; hexdigest() keeps all of them apart.
std::string MD5::string() const
{
    if (!finalized)
        return std::string();
    size_t n = 0;
    while (n < sizeof digest && digest[n] != 0)
        ++n;
    return std::string(reinterpret_cast<const char*>(digest), n);
}

void MD5::transform(const unsigned char block[64])
{
    uint32_t a = state[0], b = state[1], c = state[2], d = state[3], x[16];
    decode(x, block, 64);

    for (int i = 0; i < 64; ++i) {
        const int round = i / 16;
        const int s = kShift[round][i % 4];
        int k;
        switch (round) {
        case 0: k = i; step<F>(a, b, c, d, x[k], s, kT[i]); break;
        // Each round visits the 16 words in its own order; here i = 16, 17, 18 pick words 1, 6,
        // 11.
        case 1: k = (5 * i + 1) % 16; step<G>(a, b, c, d, x[k], s, kT[i]); break;
        case 2: k = (3 * i + 5) % 16; step<H>(a, b, c, d, x[k], s, kT[i]); break;
        default: k = (7 * i) % 16; step<I>(a, b, c, d, x[k], s, kT[i]); break;
        }
        // Rotate the roles: the word just computed becomes the newest.
        const uint32_t t = d;
        d = c;
        c = b;
        b = a;
        a = t;
    }

    // Sixty-four role changes are a multiple of four, so each letter again holds the word it
    // started as and matches its state entry.
    state[0] += a;
    state[1] += b;
    state[2] += c;
    state[3] += d;
    std::memset(x, 0, sizeof x);
}

void MD5::encode(unsigned char* output, const uint32_t* input, size_type length)
{
    // The low byte goes first whatever the host's byte order: 0x67452301 becomes 01 23 45 67.
    // length counts bytes and must be a multiple of 4.
    for (size_type i = 0, j = 0; j < length; ++i, j += 4) {
        output[j] = static_cast<unsigned char>(input[i] & 0xff);
        output[j + 1] = static_cast<unsigned char>((input[i] >> 8) & 0xff);
        output[j + 2] = static_cast<unsigned char>((input[i] >> 16) & 0xff);
        output[j + 3] = static_cast<unsigned char>((input[i] >> 24) & 0xff);
    }
}

void MD5::decode(uint32_t* output, const unsigned char* input, size_type length)
{
    for (size_type i = 0, j = 0; j < length; ++i, j += 4)
        output[i] = uint32_t(input[j]) | (uint32_t(input[j + 1]) << 8) |
                    (uint32_t(input[j + 2]) << 16) | (uint32_t(input[j + 3]) << 24);
}

std::ostream& operator<<(std::ostream& out, const MD5& digest)
{
    return out << digest.hexdigest();
}

std::string md5(const std::string& text)
{
    return MD5(text).hexdigest();
}
