// Built twice: linked with pemblor_objects (the library inside the
// executable) and with the shared libpemblor. In both, the client's handle
// must come from the test shim and trust the test CA.
#include <pemblor/CurlClient.h>
#include "FakeFileService.h"
#include "TestTls.h"

#include <gtest/gtest.h>

namespace pemblor::test {
namespace {

TEST(ShimLink, TheClientsHandleComesFromTheShimAndTrustsTheTestCa) {
  FakeFileService svc;
  svc.reply("GET", FakeFileService::api("/file_servers"), Reply::json(200, R"({"a":1})"));
  std::string user = "u", password = "p", host = svc.host();
  const std::size_t before = TestTls::shimCalls();
  CurlClient client(user, password, host, "", 0, "", 0);
  EXPECT_EQ(TestTls::shimCalls(), before + 1);
  EXPECT_EQ(client.perform_request(svc.baseUrl() + "/file_servers", "GET"), R"({"a":1})");
  EXPECT_EQ(svc.requests().size(), 1u);
}

}  // namespace
}  // namespace pemblor::test
