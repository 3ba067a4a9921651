// TLS material for the tests, generated in-process on first use, and the
// curl_easy_init shim that makes every libcurl handle of the process trust the
// test CA without any change to the library or to the machine.
//
// The shim: this support library defines `extern "C" CURL* curl_easy_init()`.
// It calls the real libcurl function (found with dlsym(RTLD_NEXT)) and then
// sets CURLOPT_CAINFO_BLOB on the new handle to the test CA. Certificate and
// host name verification stay exactly as the caller configured them, so a
// certificate from an unknown issuer or for another name still fails.
// The link options of pemblor_test_support pull the shim into every
// executable that links the library and export it from the executable, so it
// overrides both for code linked into the executable (pemblor_objects) and
// for the shared libpemblor (shim_link_tests.cpp checks both).
//
// The trust is applied when a handle is created: change the switches below
// before constructing the client under test.
#pragma once

#include <cstddef>
#include <string>

namespace pemblor::test {

// Which certificate a FakeFileService presents.
enum class ServerCert {
  Trusted,          // signed by the test CA; SAN IP = the bound address, DNS "localhost"
  UntrustedIssuer,  // same names, signed by a second CA that nobody trusts
  WrongName,        // signed by the test CA, but for IP 10.255.255.1 / DNS "other.invalid"
};

// A certificate with its private key, both PEM.
struct CertificateAndKey {
  std::string certificate_pem;
  std::string private_key_pem;
};

class TestTls {
 public:
  // The trusted test CA (EC P-256), PEM. The same for the whole process.
  static const std::string& caPem();

  // The certificate of `kind` for a server on `address` (dotted IPv4 text).
  // Generated once per (address, kind) and cached; thread-safe.
  static CertificateAndKey serverCertificate(const std::string& address, ServerCert kind);

  // Makes the next `n` calls of curl_easy_init return a null handle (without
  // calling libcurl), to exercise a client's "no handle" path. 0 cancels.
  static void failNextHandles(int n);

  // When false, the shim no longer adds the test CA to new handles: they
  // trust only the system bundle, so the fake service's issuer is unknown.
  // Default true.
  static void setTrustTestCa(bool on);
  static bool trustTestCa();

  // Number of curl_easy_init calls that went through the shim (null handles
  // included). Tests use it to prove the shim is in effect.
  static std::size_t shimCalls();

  // Restores the defaults: trust on, no failing handles.
  static void reset();
};

// Switches the test CA off for new handles while in scope.
class ScopedDistrustTestCa {
 public:
  ScopedDistrustTestCa() : previous_(TestTls::trustTestCa()) { TestTls::setTrustTestCa(false); }
  ~ScopedDistrustTestCa() { TestTls::setTrustTestCa(previous_); }
  ScopedDistrustTestCa(const ScopedDistrustTestCa&) = delete;
  ScopedDistrustTestCa& operator=(const ScopedDistrustTestCa&) = delete;

 private:
  bool previous_;
};

}  // namespace pemblor::test
