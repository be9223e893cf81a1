#pragma once

// The TLS 1.2 cipher suites the secure port offers: forward-secret key
// exchange (ECDHE, or DHE with the parameters of Selvane/SSL/DHFile) with
// AEAD ciphers only, never static RSA key exchange. TLS 1.3 keeps the
// library's own suites, all of them forward-secret.

struct soap;

inline constexpr char kTls12Suites[] = "ECDHE+AESGCM:ECDHE+CHACHA20:DHE+AESGCM:DHE+CHACHA20:!aNULL:!PSK:!SRP";

// Sets them on the server context of a TLS context; false when it has none
// or the library refuses the list.
bool RestrictTlsSuites(struct soap* soap);
