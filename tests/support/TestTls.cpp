/*
 * Generates two certificate authorities in memory with OpenSSL, signs server certificates from
 * them on demand, and replaces curl_easy_init so that new handles can receive the first authority
 * as their CA blob. Both authorities and the cache of server certificates live in one
 * function-local static, built by the first call that needs it. Atomics carry the switches from
 * TestTls to curl_easy_init, which reads them while creating a handle, so a change has no effect
 * on existing handles. A failed check while building a certificate throws std::runtime_error.
 */
#include "TestTls.h"

#include <curl/curl.h>
#include <dlfcn.h>
#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <tuple>

namespace pemblor::test {
namespace {

struct PkeyFree {
  void operator()(EVP_PKEY* p) const { EVP_PKEY_free(p); }
};
struct X509Free {
  void operator()(X509* p) const { X509_free(p); }
};
struct BioFree {
  void operator()(BIO* p) const { BIO_free(p); }
};
using PkeyPtr = std::unique_ptr<EVP_PKEY, PkeyFree>;
using X509Ptr = std::unique_ptr<X509, X509Free>;
using BioPtr = std::unique_ptr<BIO, BioFree>;

void check(bool ok, const char* what) {
  if (!ok) throw std::runtime_error(std::string("test TLS: ") + what + " failed");
}

PkeyPtr newKey() {
  PkeyPtr key(EVP_PKEY_Q_keygen(nullptr, nullptr, "EC", "P-256"));
  check(key != nullptr, "EC P-256 key generation");
  return key;
}

// BIO_get_mem_data points into the BIO's own buffer, so the bytes are copied out here before the
// caller's BioPtr frees it.
std::string bioText(BIO* bio) {
  char* data = nullptr;
  long n = BIO_get_mem_data(bio, &data);
  return std::string(data, static_cast<std::size_t>(n));
}

std::string certPem(X509* cert) {
  BioPtr bio(BIO_new(BIO_s_mem()));
  check(bio && PEM_write_bio_X509(bio.get(), cert) == 1, "certificate PEM");
  return bioText(bio.get());
}

std::string keyPem(EVP_PKEY* key) {
  BioPtr bio(BIO_new(BIO_s_mem()));
  check(bio && PEM_write_bio_PrivateKey(bio.get(), key, nullptr, nullptr, 0, nullptr, nullptr) == 1,
        "key PEM");
  return bioText(bio.get());
}

// `issuer` supplies the key identifier for the authority extension; with no configuration
// database, `value` must be a self-contained string.
void addExtension(X509* cert, X509* issuer, int nid, const char* value) {
  X509V3_CTX ctx;
  X509V3_set_ctx_nodb(&ctx);
  X509V3_set_ctx(&ctx, issuer, cert, nullptr, nullptr, 0);
  X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
  check(ext != nullptr, "certificate extension");
  int ok = X509_add_ext(cert, ext, -1);
  // X509_add_ext stored a copy, so the original is freed either way, before the check that may
  // throw.
  X509_EXTENSION_free(ext);
  check(ok == 1, "adding an extension");
}

// A certificate for `key` named `common_name`, valid from a day ago for 30 days.
X509Ptr newCertificate(EVP_PKEY* key, const std::string& common_name) {
  X509Ptr cert(X509_new());
  check(cert != nullptr, "X509_new");
  // Version numbers count from zero: 2 means X.509 v3, which extensions require.
  check(X509_set_version(cert.get(), 2) == 1, "version");
  unsigned char serial[16];
  check(RAND_bytes(serial, sizeof serial) == 1, "serial");
  // Example: 0xC3 becomes 0x43, so the DER integer needs no extra leading zero octet.
  serial[0] &= 0x7f;  // positive
  BIGNUM* bn = BN_bin2bn(serial, sizeof serial, nullptr);
  check(bn && BN_to_ASN1_INTEGER(bn, X509_get_serialNumber(cert.get())) != nullptr, "serial");
  BN_free(bn);
  X509_gmtime_adj(X509_getm_notBefore(cert.get()), -24L * 3600);
  X509_gmtime_adj(X509_getm_notAfter(cert.get()), 30L * 24 * 3600);
  check(X509_set_pubkey(cert.get(), key) == 1, "public key");
  X509_NAME* name = X509_get_subject_name(cert.get());
  X509_NAME_add_entry_by_txt(name, "O", MBSTRING_ASC,
                             reinterpret_cast<const unsigned char*>("pemblor tests"), -1, -1, 0);
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                             reinterpret_cast<const unsigned char*>(common_name.c_str()), -1, -1,
                             0);
  return cert;
}

struct Authority {
  PkeyPtr key;
  X509Ptr cert;
  std::string pem;
};

Authority newAuthority(const std::string& common_name) {
  Authority ca;
  ca.key = newKey();
  ca.cert = newCertificate(ca.key.get(), common_name);
  X509* c = ca.cert.get();
  check(X509_set_issuer_name(c, X509_get_subject_name(c)) == 1, "issuer");
  addExtension(c, c, NID_basic_constraints, "critical,CA:TRUE");
  addExtension(c, c, NID_key_usage, "critical,keyCertSign,cRLSign");
  // Must precede the authority identifier: this certificate is its own issuer, and keyid:always
  // copies the identifier added here.
  addExtension(c, c, NID_subject_key_identifier, "hash");
  addExtension(c, c, NID_authority_key_identifier, "keyid:always");
  // The signature covers the fields set above, so it comes last; X509_sign returns the signature
  // length, hence the test for > 0.
  check(X509_sign(c, ca.key.get(), EVP_sha256()) > 0, "signing the CA");
  ca.pem = certPem(c);
  return ca;
}

CertificateAndKey newServerCertificate(const Authority& ca, const std::string& address,
                                       const std::string& alt_names) {
  PkeyPtr key = newKey();
  X509Ptr cert = newCertificate(key.get(), address);
  X509* c = cert.get();
  check(X509_set_issuer_name(c, X509_get_subject_name(ca.cert.get())) == 1, "issuer");
  addExtension(c, ca.cert.get(), NID_basic_constraints, "critical,CA:FALSE");
  addExtension(c, ca.cert.get(), NID_key_usage, "critical,digitalSignature");
  addExtension(c, ca.cert.get(), NID_ext_key_usage, "serverAuth");
  addExtension(c, ca.cert.get(), NID_subject_alt_name, alt_names.c_str());
  addExtension(c, ca.cert.get(), NID_subject_key_identifier, "hash");
  addExtension(c, ca.cert.get(), NID_authority_key_identifier, "keyid:always");
  check(X509_sign(c, ca.key.get(), EVP_sha256()) > 0, "signing a server certificate");
  return {certPem(c), keyPem(key.get())};
}

// The mutex guards `servers`: the authorities are not modified after construction, so caPem() can
// hand out a reference without locking.
struct Material {
  std::mutex mutex;
  Authority trusted = newAuthority("pemblor test CA");
  Authority untrusted = newAuthority("pemblor untrusted test CA");
  std::map<std::pair<std::string, ServerCert>, CertificateAndKey> servers;
};

Material& material() {
  // Initialization of a local static is thread-safe, and if key generation throws, the next call
  // tries again.
  static Material m;
  return m;
}

// Stays at zero or above: failNextHandles clamps its argument and curl_easy_init decrements only
// positive values.
std::atomic<int> g_fail_next{0};
std::atomic<bool> g_trust{true};
std::atomic<std::size_t> g_calls{0};

}  // namespace

const std::string& TestTls::caPem() { return material().trusted.pem; }

CertificateAndKey TestTls::serverCertificate(const std::string& address, ServerCert kind) {
  Material& m = material();
  // Held through generation too, so two threads asking for the same pair get the same certificate.
  std::lock_guard<std::mutex> lock(m.mutex);
  auto key = std::make_pair(address, kind);
  auto it = m.servers.find(key);
  if (it != m.servers.end()) return it->second;
  const std::string names = "IP:" + address + ",DNS:localhost";
  CertificateAndKey made;
  switch (kind) {
    case ServerCert::Trusted:
      made = newServerCertificate(m.trusted, address, names);
      break;
    case ServerCert::UntrustedIssuer:
      made = newServerCertificate(m.untrusted, address, names);
      break;
    case ServerCert::WrongName:
      // The address is not in this certificate but still in the cache key, so each address gets
      // its own.
      made = newServerCertificate(m.trusted, "other.invalid", "IP:10.255.255.1,DNS:other.invalid");
      break;
  }
  m.servers.emplace(key, made);
  return made;
}

void TestTls::failNextHandles(int n) { g_fail_next = n > 0 ? n : 0; }
void TestTls::setTrustTestCa(bool on) { g_trust = on; }
bool TestTls::trustTestCa() { return g_trust; }
std::size_t TestTls::shimCalls() { return g_calls; }
// g_calls keeps counting across resets, so tests compare it with an earlier reading.
void TestTls::reset() {
  g_fail_next = 0;
  g_trust = true;
}

}  // namespace pemblor::test

// Interposes libcurl's handle constructor for the whole process: the
// executable's definition wins over libcurl's, both for code linked into the
// executable and for shared libraries (hence default visibility).
extern "C" __attribute__((visibility("default"))) CURL* curl_easy_init(void) {
  using pemblor::test::g_calls;
  using pemblor::test::g_fail_next;
  using pemblor::test::g_trust;
  ++g_calls;
  int pending = g_fail_next.load();
  // A failed exchange reloads `pending`, and a successful one leaves the old value in it. With 2
  // failures set, the first call swaps 2 for 1 and returns null, the second swaps 1 for 0 and
  // returns null, and the third sees 0 and goes on.
  while (pending > 0 && !g_fail_next.compare_exchange_weak(pending, pending - 1)) {
  }
  if (pending > 0) return nullptr;

  using InitFn = CURL* (*)();
  // RTLD_NEXT skips this definition, which would otherwise call itself without end.
  static const InitFn real = reinterpret_cast<InitFn>(dlsym(RTLD_NEXT, "curl_easy_init"));
  if (real == nullptr) return nullptr;
  CURL* handle = real();
  if (handle != nullptr && g_trust) {
    const std::string& pem = pemblor::test::TestTls::caPem();
    curl_blob blob{const_cast<char*>(pem.data()), pem.size(), CURL_BLOB_COPY};
    if (curl_easy_setopt(handle, CURLOPT_CAINFO_BLOB, &blob) != CURLE_OK) {
      // A silent null handle would pass for the client's own failure path.
      std::fprintf(stderr, "test TLS: libcurl refused CURLOPT_CAINFO_BLOB\n");
      std::abort();
    }
  }
  return handle;
}

// Referenced by the link option of pemblor_test_support, so that this object
// (and the shim with it) is linked into every executable that uses the
// library, even one that calls nothing of TestTls itself.
extern "C" void pemblor_test_tls_anchor(void) {}
