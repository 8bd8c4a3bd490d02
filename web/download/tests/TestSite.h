#pragma once
// A web site served on 127.0.0.1 for the downloader's tests and benchmark:
// generated pages that link to further pages and to pictures, with a few
// special answers. Runs on a thread of its own until destroyed.

#include <httplib.h>

#include <atomic>
#include <chrono>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace sitetest {

// A picture body of `size` bytes whose bytes depend on its name.
inline std::string PictureBody(const std::string& name, size_t size) {
  std::string body(size, '\0');
  for (size_t i = 0; i < size; ++i) body[i] = static_cast<char>((i * 31 + name.size() * 7 + name[0]) & 0xFF);
  return body;
}

class TestServer {
 public:
  TestServer() {
    m_port = m_server.bind_to_any_port("127.0.0.1");
    // Noted before the answer goes out: the server's logger runs after the
    // answer is sent, and a client that has its answer may look before that.
    m_server.set_pre_routing_handler([this](const httplib::Request& req, httplib::Response&) {
      std::lock_guard g(m_lock);
      m_requests.push_back(req.path);
      if (req.has_header("Authorization")) m_authorizations.push_back(req.get_header_value("Authorization"));
      return httplib::Server::HandlerResponse::Unhandled;
    });
  }
  ~TestServer() {
    m_server.stop();
    if (m_thread.joinable()) m_thread.join();
  }
  void Start() {
    m_thread = std::thread([this] { m_server.listen_after_bind(); });
    while (!m_server.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  httplib::Server& Server() { return m_server; }
  int Port() const { return m_port; }
  std::string Host() const { return "127.0.0.1:" + std::to_string(m_port); }
  std::vector<std::string> Requests() {
    std::lock_guard g(m_lock);
    return m_requests;
  }
  std::vector<std::string> Authorizations() {
    std::lock_guard g(m_lock);
    return m_authorizations;
  }

 private:
  httplib::Server m_server;
  int m_port = 0;
  std::thread m_thread;
  std::mutex m_lock;
  std::vector<std::string> m_requests;
  std::vector<std::string> m_authorizations;
};

// A site of `pages` pages in a tree (page i links to pages 2i+1 and 2i+2)
// with `picturesPerPage` pictures on each, plus shared pictures every page
// links to; `firstPageExtra` is added to page 0. /index.html redirects to
// page 0 (/p0.html).
inline void ServeGeneratedSite(httplib::Server& server, int pages, int picturesPerPage, size_t pictureSize,
                               const std::string& firstPageExtra = {}) {
  server.Get(R"(/p(\d+)\.html)", [=](const httplib::Request& req, httplib::Response& res) {
    const int i = std::stoi(req.matches[1]);
    if (i >= pages) {
      res.status = 404;
      return;
    }
    std::string html = "<html><body><h1>Page " + std::to_string(i) + "</h1>\n";
    for (int c : {2 * i + 1, 2 * i + 2})
      if (c < pages) html += "<a href=\"p" + std::to_string(c) + ".html\">next</a>\n";
    for (int k = 0; k < picturesPerPage; ++k)
      html += "<img src=\"img/p" + std::to_string(i) + "_" + std::to_string(k) + ".jpg\">\n";
    if (i == 0) html += firstPageExtra;
    html += "<img src=\"/img/shared.gif\"><a href=\"index.html\">home</a></body></html>\n";
    res.set_content(html, "text/html");
  });
  server.Get("/index.html", [](const httplib::Request&, httplib::Response& res) { res.set_redirect("/p0.html"); });
  server.Get(R"(/img/(.+))", [=](const httplib::Request& req, httplib::Response& res) {
    res.set_content(PictureBody(req.matches[1], pictureSize), "image/jpeg");
  });
}

}  // namespace sitetest
