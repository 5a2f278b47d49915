/*
 * Runs an HttpClient against small servers on this machine and checks what a caller gets: the body
 * that was sent, the answer or error left on the request, and the completion callback. PostForm
 * returns a request that is still running; polling the client moves it on, so the tests poll
 * through PollUntil and then read the request. PollUntil can give up, which is why done() or the
 * result is checked after it. Short() keeps the time limits low enough for a silent service to
 * fail within a test. The certificate test makes its own key and certificate, so it needs nothing
 * from outside.
 */
#include "system/HttpClient.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509v3.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "support/LocalHttpServer.h"
#include "system/Settings.h"
#include "support/TempDir.h"

namespace {

using engine::HttpClient;
using engine::HttpRequest;
using testing_support::LocalHttpServer;

// The total limit is below the connect limit, so 400 ms is the longest a request should take,
// whatever holds it up. The answer cap is left at its default, which the cases with a 10 MB answer
// rely on.
HttpClient::Options Short() {
  HttpClient::Options o;
  o.connectTimeout = std::chrono::milliseconds(2000);
  o.totalTimeout = std::chrono::milliseconds(400);
  return o;
}

// Polls the way a running game does until `done`, or gives up after ten real seconds. Returns
// the number of polls (frames) it took.
template <class Done>
int PollUntil(HttpClient& client, Done done) {
  // A steady clock keeps the limit right if the system time is changed meanwhile. Ten seconds is
  // 25 times the 400 ms of Short(), so reaching it means that a request never finished.
  const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  int polls = 0;
  while (!done() && std::chrono::steady_clock::now() < limit) {
    client.Poll(0.002);
    ++polls;
  }
  return polls;
}

TEST(HttpClient, PostsTheFormFieldsInOrderUrlEncodedAndDeliversTheAnswerOnce) {
  LocalHttpServer server;
  server.Route("/echo", [](const testing_support::ReceivedRequest& r) { return "got " + r.body; });
  HttpClient client(Short());
  int calls = 0;
  std::string seen;
  // The values hold what form encoding must escape: a space, &, =, + and a two-byte UTF-8 letter.
  // Promo is empty and must still be sent as "Promo=". The names are not in sorted order and two
  // differ only in case, so a container that sorts or folds names would be noticed.
  const engine::HttpForm form{{"PlayerName", "Guest 1&2=3"},
                              {"Promo", ""},
                              {"count", "100"},
                              {"namegame", "Bend+shot \xC3\xA9"},
                              {"NameGame", "x"}};
  auto request = client.PostForm(server.Url("/echo"), form, [&](const HttpRequest& r) {
    ++calls;
    seen = r.text();
  });
  // The request may not finish inside PostForm: the callback would then run before the caller
  // holds the returned request.
  EXPECT_FALSE(request->done());
  EXPECT_EQ(client.InFlight(), 1u);
  PollUntil(client, [&] { return request->done(); });

  ASSERT_TRUE(request->done());
  EXPECT_FALSE(request->failed()) << request->error();
  EXPECT_EQ(request->status(), 200);
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(seen, request->text());
  EXPECT_EQ(client.InFlight(), 0u);
  const auto received = server.Received();
  ASSERT_EQ(received.size(), 1u);
  EXPECT_EQ(received[0].contentType, "application/x-www-form-urlencoded");
  // Checked with ASSERT because the loop below indexes received[0].fields by the size of form.
  ASSERT_EQ(received[0].fields.size(), form.size());
  for (std::size_t i = 0; i < form.size(); ++i) EXPECT_EQ(received[0].fields[i], form[i]) << i;
  // Nothing in the body is left for the server to misread as a separator.
  EXPECT_EQ(received[0].body, "PlayerName=Guest%201%262%3D3&Promo=&count=100&namegame=Bend%2Bshot%20%C3%A9&NameGame=x");
  EXPECT_EQ(request->text(), "got " + received[0].body);
  // Polling goes on after the request is finished to show that its callback does not run a second
  // time.
  for (int i = 0; i < 5; ++i) client.Poll();
  EXPECT_EQ(calls, 1);
}

// The request that gets no answer is posted first, so a client that worked through its requests
// one after another would keep the other two waiting until it timed out.
TEST(HttpClient, RequestsRunTogetherAndEachFinishesOnItsOwnWhileFramesGoOn) {
  LocalHttpServer server;
  server.Route("/one", "first");
  server.Route("/two", "second");
  HttpClient client(Short());
  std::vector<std::string> order;
  // Keeps the last part of the address, slash included: a url ending in "/one" is recorded as
  // "/one".
  auto record = [&](const HttpRequest& r) { order.push_back(r.url().substr(r.url().rfind('/'))); };
  auto slow = client.PostForm(server.Url("/slow"), {}, record);
  auto one = client.PostForm(server.Url("/one"), {}, record);
  auto two = client.PostForm(server.Url("/two"), {}, record);
  EXPECT_EQ(client.InFlight(), 3u);

  PollUntil(client, [&] { return one->done() && two->done(); });
  EXPECT_TRUE(one->done() && two->done());
  EXPECT_FALSE(slow->done()) << "the service that does not answer holds up nobody";
  EXPECT_EQ(one->text(), "first");
  EXPECT_EQ(two->text(), "second");

  // Polls that never wait: a blocking client would get through one of them in 400 ms.
  const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  int frames = 0;
  while (!slow->done() && std::chrono::steady_clock::now() < limit) {
    client.Poll();
    ++frames;
  }
  ASSERT_TRUE(slow->failed());
  EXPECT_NE(slow->error().find("timed out"), std::string::npos) << slow->error();
  EXPECT_TRUE(slow->text().empty());
  // At most 400 ms are left for this loop, so more than 50 passes means under 8 ms a pass on
  // average.
  EXPECT_GT(frames, 50);
  ASSERT_EQ(order.size(), 3u);
  // Just the last place is checked, since "/one" and "/two" may finish in either order.
  EXPECT_EQ(order.back(), "/slow");
}

TEST(HttpClient, FailuresFinishTheRequestWithAReasonAndNoAnswer) {
  LocalHttpServer server;
  server.Route("/broken", "server says no", 500);
  // A port that was free a moment ago and has nobody listening.
  int closedPort = 0;
  {
    // The server goes at the end of this scope and its port closes with it; the number is kept to
    // have an address that refuses connections.
    LocalHttpServer gone;
    closedPort = gone.port();
  }
  // The reason is searched for inside error(), so an empty one matches whatever the error says,
  // while text must match exactly.
  struct Case {
    const char* name;
    std::string url;
    const char* reason;  // part of error()
    std::string text;    // what text() holds afterwards
  };
  // "onnect" leaves out the first letter to match either case. An error status keeps the body it
  // came with, but an answer over the cap leaves no text at all, not a cut-off start. 1048576 is
  // the default cap, 1 << 20.
  const std::vector<Case> cases = {
      {"nobody listening", "http://127.0.0.1:" + std::to_string(closedPort) + "/x", "onnect", ""},
      {"error status keeps the server's words", server.Url("/broken"), "HTTP 500", "server says no"},
      {"10 MB with a length", server.Url("/big"), "answer larger than 1048576 bytes", ""},
      {"10 MB streamed", server.Url("/big-chunked"), "answer larger than 1048576 bytes", ""},
      {"not http", "ftp://127.0.0.1/x", "", ""},
      {"no address at all", "", "", ""},
  };
  // One client serves all the cases, so each also shows that the failure before it left the client
  // usable.
  HttpClient client(Short());
  for (const Case& c : cases) {
    int calls = 0;
    auto r = client.PostForm(c.url, {{"a", "b"}}, [&](const HttpRequest&) { ++calls; });
    PollUntil(client, [&] { return r->done(); });
    ASSERT_TRUE(r->done()) << c.name;
    EXPECT_TRUE(r->failed()) << c.name;
    EXPECT_NE(r->error().find(c.reason), std::string::npos) << c.name << ": " << r->error();
    EXPECT_EQ(r->text(), c.text) << c.name;
    EXPECT_EQ(calls, 1) << c.name;
  }
  EXPECT_EQ(client.InFlight(), 0u);
}

// The cap is inclusive: 4096 bytes pass with a cap of 4096, and 4097 fail and leave no text.
TEST(HttpClient, AnswersUpToTheCapArriveWhole) {
  LocalHttpServer server;
  const std::string exact(4096, 'a');
  server.Route("/exact", exact);
  server.Route("/over", exact + "b");
  HttpClient::Options o = Short();
  o.maxAnswerBytes = 4096;
  HttpClient client(o);
  auto fits = client.PostForm(server.Url("/exact"), {});
  auto over = client.PostForm(server.Url("/over"), {});
  PollUntil(client, [&] { return fits->done() && over->done(); });
  EXPECT_FALSE(fits->failed()) << fits->error();
  EXPECT_EQ(fits->text(), exact);
  EXPECT_TRUE(over->failed());
  EXPECT_TRUE(over->text().empty());
}

TEST(HttpClient, OptionsComeFromTheSettingsAndABadValueKeepsTheDefault) {
  // Puts three values into a settings document as JSON strings. They go in unescaped, so a value
  // here must not contain a quote or a backslash.
  const auto parse = [](const std::string& connect, const std::string& total, const std::string& bytes) {
    return HttpClient::OptionsFrom(engine::Settings::Parse(
        R"({"http_connect_timeout_seconds":{"value":")" + connect + R"("},"http_total_timeout_seconds":{"value":")" +
            total + R"("},"http_max_answer_bytes":{"value":")" + bytes + R"("}})",
        "test"));
  };
  const HttpClient::Options good = parse("2.5", "30", "65536");
  // Settings are in seconds and options in milliseconds, so a fraction must survive the
  // conversion: 2.5 becomes 2500.
  EXPECT_EQ(good.connectTimeout.count(), 2500);
  EXPECT_EQ(good.totalTimeout.count(), 30000);
  EXPECT_EQ(good.maxAnswerBytes, 65536u);
  // Each row holds a connect time, a total time and a byte count. Besides plain words there are
  // values a number parser may accept: 1e999 is beyond a double, nan compares false with
  // everything, and -5 would become a huge cap if converted to an unsigned type.
  for (const auto& bad : {std::vector<std::string>{"0", "-1", "0"}, {"soon", "1e999", "lots"}, {"", "nan", "-5"}}) {
    const HttpClient::Options o = parse(bad[0], bad[1], bad[2]);
    EXPECT_EQ(o.connectTimeout.count(), 5000) << bad[0];
    EXPECT_EQ(o.totalTimeout.count(), 15000) << bad[1];
    EXPECT_EQ(o.maxAnswerBytes, 1u << 20) << bad[2];
  }
  const HttpClient::Options none = HttpClient::OptionsFrom(engine::Settings{});
  EXPECT_EQ(none.connectTimeout.count(), 5000);
  EXPECT_EQ(none.totalTimeout.count(), 15000);
}

// A self-signed certificate for 127.0.0.1, written as PEM files.
void WriteSelfSigned(const std::string& certFile, const std::string& keyFile) {
  EVP_PKEY* key = EVP_EC_gen("P-256");
  ASSERT_NE(key, nullptr);
  X509* x = X509_new();
  // The field counts from zero, so 2 means X.509 version 3, the version that allows the extensions
  // added below.
  X509_set_version(x, 2);
  ASN1_INTEGER_set(X509_get_serialNumber(x), 1);
  // Validity starts a minute in the past, so the certificate is already valid when the test uses
  // it, and ends an hour from now.
  X509_gmtime_adj(X509_getm_notBefore(x), -60);
  X509_gmtime_adj(X509_getm_notAfter(x), 3600);
  X509_set_pubkey(x, key);
  X509_NAME* name = X509_get_subject_name(x);
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("127.0.0.1"), -1, -1, 0);
  // Issuer and subject are the same name, and the key signs its own certificate: that makes it
  // self-signed.
  X509_set_issuer_name(x, name);
  X509V3_CTX ctx;
  X509V3_set_ctx_nodb(&ctx);
  X509V3_set_ctx(&ctx, x, x, nullptr, nullptr, 0);
  // The address has to be in the subject alternative name as an IP entry for a client to match it
  // to 127.0.0.1. CA:TRUE lets the certificate act as its own authority when it is given as
  // caFile.
  for (const auto& [nid, value] :
       {std::pair{NID_subject_alt_name, "IP:127.0.0.1"}, {NID_basic_constraints, "critical,CA:TRUE"}}) {
    X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
    ASSERT_NE(ext, nullptr);
    // X509_add_ext stores a copy, so the extension is still ours to free.
    X509_add_ext(x, ext, -1);
    X509_EXTENSION_free(ext);
  }
  // Signing comes last because the signature covers the fields and extensions set above; a later
  // change would make it invalid.
  ASSERT_GT(X509_sign(x, key, EVP_sha256()), 0);
  FILE* c = std::fopen(certFile.c_str(), "w");
  FILE* k = std::fopen(keyFile.c_str(), "w");
  ASSERT_TRUE(c && k);
  PEM_write_X509(c, x);
  PEM_write_PrivateKey(k, key, nullptr, nullptr, 0, nullptr, nullptr);
  std::fclose(c);
  std::fclose(k);
  X509_free(x);
  EVP_PKEY_free(key);
}

TEST(HttpClient, HttpsChecksTheCertificate) {
  // Declared before the server, so the folder with the PEM files outlives it.
  testing_support::TempDir dir;
  const std::string cert = (dir / "cert.pem").string(), key = (dir / "key.pem").string();
  WriteSelfSigned(cert, key);
  testing_support::LocalHttpsServer server(cert, key);
  server.Route("/hello", "over tls");

  // A certificate nobody vouches for is refused...
  HttpClient strict(Short());
  auto refused = strict.PostForm(server.Url("/hello"), {});
  PollUntil(strict, [&] { return refused->done(); });
  EXPECT_TRUE(refused->failed());
  EXPECT_TRUE(refused->text().empty());
  EXPECT_NE(refused->error().find("certificate"), std::string::npos) << refused->error();

  // ...and the same server is fine once its certificate is the one trusted.
  HttpClient::Options o = Short();
  // This option is the one difference from the strict client, so the opposite result comes from
  // the trust setting and not from the server.
  o.caFile = cert;
  HttpClient trusting(o);
  auto fine = trusting.PostForm(server.Url("/hello"), {});
  PollUntil(trusting, [&] { return fine->done(); });
  EXPECT_FALSE(fine->failed()) << fine->error();
  EXPECT_EQ(fine->text(), "over tls");
}

}  // namespace
