#pragma once
// Streaming MD5 digest (RFC 1321).

#include <cstdint>

typedef unsigned char md5_byte_t;
typedef uint32_t md5_word_t;

struct md5_state_s {
    md5_word_t count[2]; // message length in bits, low word first
    md5_word_t abcd[4];  // chaining words
    md5_byte_t buf[64];  // partial block
};
typedef md5_state_s md5_state_t;

void md5_init(md5_state_s* state);
void md5_append(md5_state_s* state, const md5_byte_t* data, int length);
void md5_finish(md5_state_s* state, md5_byte_t digest[16]);
