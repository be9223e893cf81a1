#pragma once

// SHA-1 digest (FIPS 180-1) of len bytes. With digestSize 20 or more the 20
// digest bytes go to the start of digest; with a smaller digestSize, that many
// bytes of digest are set to zero instead (never a partial digest).
void HashSha1(const unsigned char* data, unsigned long len, unsigned char* digest,
              unsigned long digestSize);
