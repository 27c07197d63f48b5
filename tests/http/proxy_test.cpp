// Tunnels through a proxy that the test plays.
#include <atomic>

#include "tests/http/box_test.h"
#include "tests/support/stdout_capture.h"

namespace {

using kiv::test::Socket;

const std::string kAccept = "HTTP/1.0 200 Connection established\r\n\r\n";
const std::string kTooLong(500, 'l');  // for a name: it is cut

class Tunnel : public kiv::test::BoxTest {
 protected:
  ~Tunnel() override {
    end_loop();
    kiv_proxy_http_free(tunnel_);
  }

  int attach(const std::string& user = kTooLong, const std::string& password = kTooLong,
             const std::string& target = kTooLong, std::uint16_t port = 0) {
    return kiv_proxy_http_attach(box_, tunnel_, "127.0.0.1",
                                 port != 0 ? port : listener_.local_port(), user.c_str(),
                                 password.c_str(), target.c_str(), 22, on_event<0>, this,
                                 on_event<1>, this, on_data, this, on_event<2>, this);
  }
  Socket attach_and_accept() {
    EXPECT_EQ(attach(), 1);
    Socket proxy = kiv::test::tcp_accept(listener_);
    const std::string head = head_from(proxy), used = kTooLong.substr(0, 64);
    char credentials[173];
    zu_base64_encode(credentials, (used + ":" + used).c_str(), 129);
    EXPECT_TRUE(head.starts_with("CONNECT " + kTooLong.substr(0, 128) + ":22 "));
    EXPECT_TRUE(head.ends_with("Basic " + std::string(credentials) + "\r\n\r\n"));
    return proxy;
  }

  void note(const char* event, std::int32_t socket) {
    EXPECT_GT(socket, 0) << "also when it has been closed";
    socket_ = socket;
    if (event == free_at_) kiv_proxy_http_free(tunnel_);
    add(event);
  }
  template <int Which>
  static void KIV_CALL on_event(void* user, std::int32_t socket) {
    static constexpr const char* kNames[] = {"ready", "failure", "close"};
    static_cast<Tunnel*>(user)->note(kNames[Which], socket);
  }
  static void KIV_CALL on_data(void* user, std::int32_t socket, const char* data,
                               std::int32_t length) {
    const std::string bytes(data, std::size_t(length));
    static_cast<Tunnel*>(user)->note("data", socket);
    static_cast<Tunnel*>(user)->add(bytes);
  }
  kiv_proxy_http* tunnel_ = kiv_proxy_http_make();
  std::atomic<std::int32_t> socket_ = -1;
  std::string free_at_;
};

TEST_F(Tunnel, PassesOnEveryByteAfterTheAnswer) {
  const kiv::test::StdoutCapture capture;
  ASSERT_EQ(attach("Aladdin", "open sesame", "t.example"), 1);
  Socket proxy = kiv::test::tcp_accept(listener_);
  EXPECT_EQ(head_from(proxy),
            "CONNECT t.example:22 HTTP/1.0\r\n"
            "User-Agent: Mozilla/4.0 (compatible; MSIE 7.0; Windows NT 5.1; Alexa Toolbar)\r\n"
            "Proxy-Connection: Keep-Alive\r\nContent-Length: 0\r\nHost: t.example:22\r\n"
            "Pragma: no-cache\r\nProxy-Authorization: Basic QWxhZGRpbjpvcGVuIHNlc2FtZQ==\r\n\r\n");
  EXPECT_TRUE(proxy.send("HTTP/1.0 200 Connection est"));
  EXPECT_TRUE(proxy.send("ablished\r\nA: b\r\n\r\n\r\n\r\nSSH-2.0"));
  EXPECT_EQ(next(), "ready");
  EXPECT_EQ(kiv_box_GetNumTimer(box_), 1);
  EXPECT_EQ(next_to("2.0"), "data\r\n\r\nSSH-2.0");
  EXPECT_EQ(kiv_box_TcpWrite(box_, socket_, "hello", 5), 5);
  EXPECT_EQ(proxy.receive(5), "hello");
  proxy.close();
  EXPECT_EQ(next(), "close");
}

TEST_F(Tunnel, RejectsAnythingButAnAcceptanceOfAtMost1023Bytes) {
  const std::string refused = "error: return request status error!\n";
  const struct {
    std::string answer, printed;
  } cases[] = {
      {"HTTP/1.1 407 Proxy Authentication Required\r\n\r\n", refused},
      {"HTTP/1.0 403 \r\n\r\n", refused},
      {"HTTP/1.0 200\r\n\r\n", refused},  // deliberate: the space after the code is missing
      {"HTTP/1.0  200 OK\r\n\r\n", refused},
      {"HTTP/1. 200 OK\r\n\r\n", refused},
      {"HTTP/1.0 4294967496 OK\r\n\r\n", refused},
      {"\r\n\r\n", refused},
      {kAccept.substr(0, 35) + std::string(989, 'x'), "error: return request too long(1024)!\n"},
      {kAccept.substr(0, 35) + std::string(984, 'x') + "\r\n\r\n", ""},
  };
  for (const auto& each : cases) {
    kiv::test::StdoutCapture capture;
    const Socket proxy = attach_and_accept();
    EXPECT_TRUE(proxy.send(each.answer));
    EXPECT_EQ(next(), each.printed.empty() ? "ready" : "failure") << each.answer;
    EXPECT_EQ(box_is_empty(), !each.printed.empty());
    EXPECT_EQ(capture.take(),
              "info: connect to proxy server(127.0.0.1:" + std::to_string(listener_.local_port()) +
                  ") OK!\n" + each.printed);
  }
}

TEST_F(Tunnel, MayBeFreedInEachOfItsCallbacks) {
  const kiv::test::StdoutCapture capture;
  for (const char* event : {"ready", "failure", "data", "close"}) {
    free_at_ = event;
    Socket proxy = attach_and_accept();
    EXPECT_TRUE(proxy.send((free_at_ == "failure" ? "\r\n\r\n" : kAccept) + "x"));
    if (free_at_ == "close") proxy.close();
    while (next() != event) {
    }
    EXPECT_TRUE(box_is_empty()) << event;
    EXPECT_EQ(kiv_proxy_http_free(tunnel_) + attach(), 0);
    tunnel_ = kiv_proxy_http_make();
  }
}

TEST_F(Tunnel, AttachingAgainReleasesWhatWas) {
  const kiv::test::StdoutCapture capture;
  ASSERT_EQ(attach(""), 1);
  const Socket first = kiv::test::tcp_accept(listener_);
  EXPECT_EQ(head_from(first).find("Authorization"), std::string::npos);
  const Socket second = attach_and_accept();
  EXPECT_EQ(first.receive_to_end(), "");
  EXPECT_TRUE(second.send(kAccept));
  EXPECT_EQ(next(), "ready");
  EXPECT_EQ(attach("", "", "t", 2), 0);
  EXPECT_EQ(second.receive_to_end(), "");
  EXPECT_TRUE(box_is_empty());
  EXPECT_EQ(attach("", "", "t", kiv::test::free_tcp_port()), 1);
  EXPECT_EQ(next(), "failure");
  EXPECT_EQ(kiv_box_GetNumTimer(box_), 1);
}

TEST_F(Tunnel, MayBeAttachedAndFreedByAnyThread) {
  const kiv::test::StdoutCapture capture;
  attach_and_free_by_threads(
      kAccept + std::string(100000, 'x'), [&] { attach(); },
      [&] {
        EXPECT_EQ(kiv_proxy_http_free(tunnel_), 1);
        tunnel_ = kiv_proxy_http_make();
      });
}

}  // namespace
