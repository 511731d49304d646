#include "platform/url.h"

#include <gtest/gtest.h>

#include "platform/system_error.h"
#include "support/wine.h"

namespace platform {
namespace {

using testing_support::KnownWineDifference;

TEST(CrackUrlHost, HostNameOnlyWithEscapesDecoded) {
  struct Case {
    WString url, host;
    const char* wineDiffers = nullptr;
  };
  const Case cases[] = {
      {u"http://example.com", u"example.com"},
      {u"http://user:secret@example.com:8080/path?q=1#f", u"example.com"},
      {u"https://ho%73t.example/x", u"host.example"},
      {u"http://h%C3%A9llo.example/", u"h\u00E9llo.example",
       "Wine decodes each escape to the character of the byte's value, not as UTF-8 text"},
      {u"ftp://files.example/a b", u"files.example"},
      {u"http://127.0.0.1:81/", u"127.0.0.1"},
  };
  for (const auto& c : cases) {
    if (KnownWineDifference(c.wineDiffers)) continue;
    WString host = u"stale";
    EXPECT_TRUE(CrackUrlHost(c.url, host));
    EXPECT_EQ(host, c.host);
  }
}

TEST(CrackUrlHost, FailuresLeaveTheHostEmpty) {
  struct Case {
    WString url;
    std::uint32_t error;
    const char* wineDiffers = nullptr;
  };
  constexpr const char* kWineNoScheme = "Wine cracks an address without a scheme";
  const Case cases[] = {
      {u"example.com/path", error::kInternetUnrecognizedScheme, kWineNoScheme},
      {u"://example.com", error::kInternetUnrecognizedScheme, kWineNoScheme},
      {u"http://exa mple.com/", error::kInternetInvalidUrl,
       "Wine takes a space in the host name; no such host can be resolved"},
  };
  for (const auto& c : cases) {
    if (KnownWineDifference(c.wineDiffers)) continue;
    WString host = u"stale";
    EXPECT_FALSE(CrackUrlHost(c.url, host));
    EXPECT_EQ(GetLastErrorCode(), c.error);
    EXPECT_TRUE(host.empty());
  }
}

}  // namespace
}  // namespace platform
