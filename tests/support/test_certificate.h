/*
 * Generates a fresh RSA key, wraps it in an X.509 certificate that names itself as issuer, signs
 * it with that same key and writes both to PEM files.
 */
#pragma once
// A self-signed certificate for 127.0.0.1, made for one test run, so local HTTPS
// stand-in servers can be trusted by exactly the clients that are given it.

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509v3.h>

#include <cstdio>
#include <filesystem>
#include <string>

namespace test_support {

struct TestCertificate {
    std::string cert_path, key_path;
};

// The folder must already exist, since fopen creates none; cert.pem and key.pem already in it are
// overwritten.
inline TestCertificate make_test_certificate(const std::filesystem::path& dir) {
    EVP_PKEY* key = EVP_RSA_gen(2048);
    X509* x = X509_new();
    ASN1_INTEGER_set(X509_get_serialNumber(x), 1);
    // Starting a minute in the past keeps the certificate valid for a peer whose clock runs
    // slightly behind; it expires an hour from now.
    X509_gmtime_adj(X509_getm_notBefore(x), -60);
    X509_gmtime_adj(X509_getm_notAfter(x), 3600);
    X509_set_pubkey(x, key);
    X509_NAME* name = X509_get_subject_name(x);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("127.0.0.1"), -1, -1, 0);
    X509_set_issuer_name(x, name);
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    X509V3_set_ctx(&ctx, x, x, nullptr, nullptr, 0);
    // Clients connecting by address match this IP entry.
    X509_EXTENSION* san = X509V3_EXT_conf_nid(nullptr, &ctx, NID_subject_alt_name, "IP:127.0.0.1");
    X509_add_ext(x, san, -1);
    X509_EXTENSION_free(san);
    X509_EXTENSION* bc = X509V3_EXT_conf_nid(nullptr, &ctx, NID_basic_constraints, "critical,CA:TRUE");
    X509_add_ext(x, bc, -1);
    X509_EXTENSION_free(bc);
    // Signing comes last because the signature covers the names, dates and extensions set above.
    X509_sign(x, key, EVP_sha256());

    TestCertificate c{(dir / "cert.pem").string(), (dir / "key.pem").string()};
    FILE* f = std::fopen(c.cert_path.c_str(), "w");
    PEM_write_X509(f, x);
    std::fclose(f);
    f = std::fopen(c.key_path.c_str(), "w");
    PEM_write_PrivateKey(f, key, nullptr, nullptr, 0, nullptr, nullptr);
    std::fclose(f);
    X509_free(x);
    EVP_PKEY_free(key);
    return c;
}

}  // namespace test_support
