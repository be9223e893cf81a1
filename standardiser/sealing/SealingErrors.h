#pragma once

// Codes of the LZW coder and of the sealed containers.

enum {
    ERR_LZW_MEMORY_ALLOCATION = 11200,
    ERR_LZW_EXPANSION = 11201,
    ERR_LZW_BAD_LENGTH = 11202,
    ERR_LZW_BUFFER_TOO_SMALL = 11203,
    ERR_LZW_WRITE_EOF = 11204,
    ERR_LZW_WRITE = 11205,
    ERR_LZW_NO_BUFFER = 11206,

    ERR_CRYPT_INVALID_KEYSIZE = 11300,
    ERR_CRYPT_BAD_DATA = 11301,
    ERR_CRYPT_BASE64_DECODE = 11302,
    ERR_CRYPT_DECRYPT = 11303,
    ERR_CRYPT_INVALID_1 = 11311, // wrong magic
    ERR_CRYPT_INVALID_2 = 11312, // version or compressed flag above 1
    ERR_CRYPT_INVALID_3 = 11313, // header check mismatch
    ERR_CRYPT_INVALID_4 = 11314, // header length below 32
    ERR_CRYPT_INVALID_5 = 11315, // text length does not match the plain length
    ERR_CRYPT_INVALID_6 = 11316, // CRC-32 mismatch
    ERR_CRYPT_INVALID_7 = 11317, // header longer than the decoded bytes
};

// The message text of a code of 11200-11206 or 11300-11317 (its symbolic
// name, as the standardiser's message function gives it); null for other codes.
const char* SealingErrorMessage(int code);
