#include "platform/url.h"

#include <gtest/gtest.h>

#include "platform/system_error.h"

namespace platform {
namespace {

TEST(CrackUrlHost, HostNameOnlyWithEscapesDecoded) {
  struct Case {
    WString url, host;
  };
  const Case cases[] = {
      {u"http://example.com", u"example.com"},
      {u"http://user:secret@example.com:8080/path?q=1#f", u"example.com"},
      {u"https://ho%73t.example/x", u"host.example"},
      {u"http://h%C3%A9llo.example/", u"h\u00E9llo.example"},
      {u"ftp://files.example/a b", u"files.example"},
      {u"http://127.0.0.1:81/", u"127.0.0.1"},
  };
  for (const auto& c : cases) {
    WString host = u"stale";
    EXPECT_TRUE(CrackUrlHost(c.url, host));
    EXPECT_EQ(host, c.host);
  }
}

TEST(CrackUrlHost, FailuresLeaveTheHostEmpty) {
  struct Case {
    WString url;
    std::uint32_t error;
  };
  const Case cases[] = {
      {u"example.com/path", error::kInternetUnrecognizedScheme},
      {u"://example.com", error::kInternetUnrecognizedScheme},
      {u"http://exa mple.com/", error::kInternetInvalidUrl},
  };
  for (const auto& c : cases) {
    WString host = u"stale";
    EXPECT_FALSE(CrackUrlHost(c.url, host));
    EXPECT_EQ(GetLastErrorCode(), c.error);
    EXPECT_TRUE(host.empty());
  }
}

}  // namespace
}  // namespace platform
