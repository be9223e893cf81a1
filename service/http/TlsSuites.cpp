// The TLS 1.2 suites of the secure port.

#include "service/http/TlsSuites.h"

#include <openssl/ssl.h>

#include "stdsoap2.h"

bool RestrictTlsSuites(struct soap* soap) {
    return soap && soap->ctx && SSL_CTX_set_cipher_list(soap->ctx, kTls12Suites) == 1;
}
