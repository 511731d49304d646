// DownloadPage, the plug-in object's page download, with the test host: cancellation, the
// host's proxy, the bypass list around the download and the statistics.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/code_page.h"
#include "plugin/tunewell.h"
#include "servers/server_process.h"
#include "support/fake_host.h"
#include "support/trace_capture.h"

namespace {

using test_servers::FaultServer;
using testing_support::FakeHostCallback;
using testing_support::FakeHostIgnore;

WString Wide(const std::string& ascii) { return WString(ascii.begin(), ascii.end()); }

struct Statistics {
  std::int32_t downloads = -1, successes = -1, totalMs = -1;
};

Statistics Read(CTunewell& plugin) {
  Statistics s;
  plugin.GetProperty(u"StatisticDownloadCounter", &s.downloads);
  plugin.GetProperty(u"StatisticSuccessfulDownloads", &s.successes);
  plugin.GetProperty(u"StatisticTotalDownloadTime", &s.totalMs);
  return s;
}

class DownloadPageTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { server_ = new FaultServer(); }
  static void TearDownTestSuite() { delete server_; }
  static WString Url(const std::string& path) { return Wide(server_->Url(path)); }

  void SetUp() override {
    host_.hostIgnore = &ignore_;
    plugin_.SetHostCallback(&host_);
  }

  static FaultServer* server_;
  FakeHostCallback host_;
  FakeHostIgnore ignore_;
  CTunewell plugin_;
};
FaultServer* DownloadPageTest::server_ = nullptr;

TEST_F(DownloadPageTest, WithoutACallbackNothingIsDownloadedOrCounted) {
  CTunewell plugin;
  WString page = u"stale";
  EXPECT_EQ(plugin.DownloadPage(Url("/empty"), page), 0);
  EXPECT_EQ(page, u"");
  EXPECT_EQ(Read(plugin).downloads, 0);
}

TEST_F(DownloadPageTest, CancelledAtTheStartAsksNothingElse) {
  host_.CancelNow();
  WString page = u"stale";
  EXPECT_EQ(plugin_.DownloadPage(Url("/empty"), page), 0);
  EXPECT_EQ(page, u"");
  EXPECT_EQ(host_.calls, std::vector<std::string>{"QueryCancel"});
  EXPECT_EQ(Read(plugin_).downloads, 0);
}

TEST_F(DownloadPageTest, ThreeDownloadsOneFailing) {
  // Each page trickles in over at least 150 ms, so the driver calls take at least that long.
  const std::string slow = "/chunked?pieces=3&size=10&delay_ms=50&letters=1";
  WString page;
  EXPECT_EQ(plugin_.DownloadPage(Url(slow), page), 1);
  EXPECT_EQ(page, u"abcdefghijklmnopqrstuvwxyzabcd");
  EXPECT_EQ(plugin_.DownloadPage(Url("/status?code=404&reason=Gone"), page), 0);
  EXPECT_EQ(page, u"");
  EXPECT_EQ(plugin_.DownloadPage(Url(slow), page), 1);
  Statistics s = Read(plugin_);
  EXPECT_EQ(s.downloads, 3);
  EXPECT_EQ(s.successes, 2);
  EXPECT_GE(s.totalMs, 300);
}

TEST_F(DownloadPageTest, AsksTheHostInOrderAndBypassesTheBareHostName) {
  WString page;
  ASSERT_EQ(plugin_.DownloadPage(Url("/empty"), page), 1);
  const std::vector<std::string> expected = {"QueryCancel", "QueryValue HttpProxy",
                                             "QueryValue HostIgnore", "QueryCancel",
                                             "QueryCancel"};
  EXPECT_EQ(host_.calls, expected);
  ASSERT_EQ(ignore_.calls.size(), 2u);
  EXPECT_EQ(ignore_.calls[0].operation, "AddHost");
  EXPECT_EQ(ignore_.calls[0].host, u"127.0.0.1");
  EXPECT_EQ(ignore_.calls[0].flag, 1);
  EXPECT_EQ(ignore_.calls[1].operation, "RemoveHost");
  EXPECT_EQ(ignore_.calls[1].host, u"127.0.0.1");
}

TEST_F(DownloadPageTest, HostNameForTheBypassList) {
  struct Case {
    WString url, host;
  };
  const Case cases[] = {
      {u"http://user:secret@lyrics.invalid:8080/a/b?c=d", u"lyrics.invalid"},
      {u"lyrics.invalid/no/scheme", u"lyrics.invalid"},
      {u"http://lyr%69cs.invalid/", u"lyrics.invalid"},
  };
  for (const auto& c : cases) {
    ignore_.calls.clear();
    WString page;
    plugin_.DownloadPage(c.url, page);
    ASSERT_EQ(ignore_.calls.size(), 2u);
    EXPECT_EQ(ignore_.calls[0].host, c.host);
    EXPECT_EQ(ignore_.calls[1].host, c.host);
  }
}

TEST_F(DownloadPageTest, AnAddressWithoutSchemeReachesTheDriverUnchanged) {
  testing_support::TraceCapture trace;
  WString page;
  WString address = Wide(server_->HostPort()) + u"/echo";
  ASSERT_EQ(plugin_.DownloadPage(address, page), 1);
  EXPECT_TRUE(trace.HasLine(u"Download: " + address));
  EXPECT_EQ(page.substr(0, 19), u"GET /echo HTTP/1.1\r");
}

TEST_F(DownloadPageTest, CancellingDuringTheDownloadSkipsRemoveHost) {
  host_.CancelAfter(2);  // the start and the check before AddHost pass; the next one cancels
  WString page;
  EXPECT_EQ(plugin_.DownloadPage(Url("/empty"), page), 1);
  ASSERT_EQ(ignore_.calls.size(), 1u);
  EXPECT_EQ(ignore_.calls[0].operation, "AddHost");
}

TEST_F(DownloadPageTest, HostIgnoreIsUsedOnlyWhenTheHostSuppliesIt) {
  for (const bool written : {false, true}) {
    SCOPED_TRACE(written ? "written but answered with 0" : "not supplied");
    host_.hostIgnore = written ? &ignore_ : nullptr;
    host_.answersZero = written;
    host_.calls.clear();
    WString page;
    EXPECT_EQ(plugin_.DownloadPage(Url("/empty"), page), 1);
    EXPECT_TRUE(ignore_.calls.empty());
    EXPECT_EQ(host_.CountCalls("QueryCancel"), 1);
  }
}

TEST_F(DownloadPageTest, TheHostsProxyCarriesTheRequest) {
  // The fault server answers proxy-form requests too: it sees the absolute address. What the
  // host writes is the proxy, whatever it answers.
  host_.httpProxy = Wide(server_->HostPort());
  for (const bool answersZero : {false, true}) {
    host_.answersZero = answersZero;
    WString page;
    ASSERT_EQ(plugin_.DownloadPage(u"http://lyrics.invalid/echo", page), 1) << answersZero;
    EXPECT_EQ(page.substr(0, 38), u"GET http://lyrics.invalid/echo HTTP/1.");
  }
}

TEST_F(DownloadPageTest, AFailedTextConversionFailsTheDownloadInsteadOfThrowing) {
  // With an ANSI code page the platform cannot convert, the driver's conversions throw; the
  // host must see a failed download, not an exception.
  testing_support::TraceCapture trace;
  platform::SetAnsiCodePage(12345);  // no such code page (1 would be Windows' OEM page)
  WString page = u"stale";
  int result = -1;
  EXPECT_NO_THROW(result = plugin_.DownloadPage(Url("/empty"), page));
  platform::SetAnsiCodePage(platform::kCpUtf8);
  EXPECT_EQ(result, 0);
  EXPECT_EQ(page, u"");
  EXPECT_TRUE(trace.Contains(u"ERR", u"CCommonDllInterface::DownloadPage - exception: "));
  Statistics s = Read(plugin_);
  EXPECT_EQ(s.downloads, 1);
  EXPECT_EQ(s.successes, 0);
  EXPECT_EQ(ignore_.calls.size(), 2u);  // the bypass is still withdrawn
}

}  // namespace
