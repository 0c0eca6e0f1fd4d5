// The connections of the host. Each connection lives on its own strand of the I/O context: it
// reads a request head under the header deadline, checks it, reads the body under a deadline in
// proportion to its length, then posts the whole request to the worker pool; the worker's answer
// comes back to the strand to be written. A refused request is answered, then the connection is
// closed after draining what the client still sends (so the client reads the answer instead of
// a reset).
#include "host/http_transport.h"

#include <pthread.h>
#include <signal.h>
#include <sys/sendfile.h>
#include <sys/socket.h>

#include <algorithm>
#include <atomic>
#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <cctype>
#include <cerrno>
#include <iostream>
#include <map>
#include <mutex>
#include <optional>
#include <thread>

#include "platform/web/codec.h"

namespace qv::host {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;

namespace {

// What a refused connection still reads from its client before closing, at most.
constexpr std::chrono::seconds kDrainTime{5};
constexpr std::uint64_t kDrainBytes = 64u << 20;

}  // namespace

std::string HttpRequest::Header(std::string_view name) const {
  for (const auto& [n, v] : headers) {
    if (web::EqualsIgnoreCase(n, name)) return v;
  }
  return "";
}

bool HttpRequest::HasHeader(std::string_view name) const {
  for (const auto& h : headers) {
    if (web::EqualsIgnoreCase(h.first, name)) return true;
  }
  return false;
}

void HttpResponse::Set(std::string_view name, std::string value) {
  std::erase_if(headers, [&](const auto& h) { return web::EqualsIgnoreCase(h.first, name); });
  headers.emplace_back(std::string(name), std::move(value));
}

void HttpResponse::Add(std::string name, std::string value) {
  headers.emplace_back(std::move(name), std::move(value));
}

std::string HttpResponse::Header(std::string_view name) const {
  for (const auto& [n, v] : headers) {
    if (web::EqualsIgnoreCase(n, name)) return v;
  }
  return "";
}

void HttpResponse::SetContent(int status_code, std::string content, std::string content_type) {
  status = status_code;
  body = std::move(content);
  file_body.reset();
  Set("Content-Type", std::move(content_type));
}

class Connection;

struct HttpTransport::Impl {
  TransportLimits limits;
  Handler handler;
  Refusal refusal;
  QuickHandler quick;
  std::mutex mu;
  std::map<std::string, int> per_address;                 // open connections of each address
  std::map<Connection*, std::weak_ptr<Connection>> live;  // every open connection
  std::atomic<bool> running{false};
  std::atomic<bool> stopping{false};
  // Declared after what connections use in their destructors: destroying the context destroys
  // the connections its pending handlers hold.
  asio::io_context io;
  tcp::acceptor acceptor{asio::make_strand(io)};           // used on its own strand only, once serving
  asio::steady_timer stop_timer{acceptor.get_executor()};  // the bound of a stop, on the same strand
  std::optional<asio::thread_pool> workers;

  Impl(TransportLimits l, Handler h, Refusal r, QuickHandler q)
      : limits(l), handler(std::move(h)), refusal(std::move(r)), quick(std::move(q)) {}

  bool Admit(const std::string& address) {
    std::lock_guard<std::mutex> lock(mu);
    int& n = per_address[address];
    if (n >= limits.max_connections_per_address) {
      if (n == 0) per_address.erase(address);
      return false;
    }
    ++n;
    return true;
  }
  // A connection `c` closed (null: a proxied request ended); `address` is no longer counted
  // for it ("" when it was not counted).
  void Leave(Connection* c, const std::string& address) {
    std::lock_guard<std::mutex> lock(mu);
    if (c) live.erase(c);
    if (address.empty()) return;
    auto it = per_address.find(address);
    if (it != per_address.end() && --it->second <= 0) per_address.erase(it);
    // The last connection of a stop: its bound has nothing left to wait for.
    if (stopping && running && live.empty())
      asio::post(stop_timer.get_executor(), [this] { stop_timer.cancel(); });
  }

  void Accept();
  void CloseAll();
  void ForceCloseAll();
};

class Connection : public std::enable_shared_from_this<Connection> {
 public:
  // `address`: the peer's address, counted against the cap unless `proxy` (a trusted proxy,
  // whose clients are counted per request instead).
  Connection(HttpTransport::Impl* owner, tcp::socket socket, std::string address, bool proxy)
      : owner_(owner), stream_(std::move(socket)), address_(std::move(address)), proxy_(proxy) {}
  ~Connection() {
    LeaveRequest();
    owner_->Leave(this, proxy_ ? std::string() : address_);
  }

  void Start() { ReadHead(); }

  // On the server's stop: a connection waiting for a request closes now; one that has begun to
  // receive a request (its bytes have arrived, read or not), or whose request a worker runs or
  // whose answer is being written, closes once that answer is written. The wait for a head is
  // cancelled rather than closed under it: bytes that its read took from the socket a moment ago
  // show once it returns (OnHead).
  void StopNow() {
    if (busy_ || RequestArrived()) return;
    beast::error_code e;
    stream_.socket().cancel(e);
  }
  // At the end of a stop's bound: closes whatever it is doing.
  void CloseNow() { Close(); }
  auto executor() { return stream_.get_executor(); }

 private:
  void ReadHead() {
    parser_.emplace();
    parser_->header_limit(owner_->limits.max_header_bytes);
    parser_->body_limit(owner_->limits.max_body);
    stream_.expires_after(owner_->limits.header_deadline);
    http::async_read_header(stream_, buffer_, *parser_,
                            [self = shared_from_this()](beast::error_code ec, std::size_t) { self->OnHead(ec); });
  }

  void OnHead(beast::error_code ec) {
    if (ec == asio::error::operation_aborted && owner_->stopping) {
      if (!RequestArrived()) return Close();
      return ReadHead();  // a request had begun: read it whole and answer it
    }
    if (ec == http::error::header_limit) return Refuse(431);
    if (ec == http::error::body_limit) return Refuse(413);  // its Content-Length is over the cap
    if (ec) {
      // A closed or timed-out connection, or a request that does not parse.
      if (ec == http::error::end_of_stream || ec == beast::error::timeout ||
          ec == asio::error::operation_aborted || ec == asio::error::connection_reset || ec == asio::error::eof) {
        return Close();
      }
      return Refuse(400);
    }
    auto& msg = parser_->get();
    FillHead(msg);
    if (proxy_) {
      // The client behind the proxy holds one of its connections while its request runs.
      if (!owner_->Admit(request_.remote_addr)) return Refuse(503);
      counted_ = request_.remote_addr;
    }
    std::size_t fields = 0;
    for (auto it = msg.begin(); it != msg.end(); ++it) ++fields;
    if (fields > owner_->limits.max_header_fields) return Refuse(431);
    const auto length = parser_->content_length();
    if (length && *length > owner_->limits.max_body) return Refuse(413);
    if (parser_->is_done()) return Dispatch();
    const std::uint64_t expected = length ? *length : owner_->limits.max_body;
    stream_.expires_after(owner_->limits.body_deadline_base +
                          std::chrono::milliseconds(expected * 1000 / owner_->limits.body_min_rate));
    if (web::EqualsIgnoreCase(std::string(msg[http::field::expect]), "100-continue")) {
      static const std::string kContinue = "HTTP/1.1 100 Continue\r\n\r\n";
      asio::async_write(stream_, asio::buffer(kContinue),
                        [self = shared_from_this()](beast::error_code e, std::size_t) {
                          if (e) return self->Close();
                          self->ReadBody();
                        });
      return;
    }
    ReadBody();
  }

  void ReadBody() {
    http::async_read(stream_, buffer_, *parser_, [self = shared_from_this()](beast::error_code ec, std::size_t) {
      if (ec == http::error::body_limit) return self->Refuse(413);
      if (ec == beast::error::timeout || ec == asio::error::eof || ec == http::error::end_of_stream ||
          ec == http::error::partial_message || ec == asio::error::connection_reset) {
        return self->Close();
      }
      if (ec) return self->Refuse(400);
      self->Dispatch();
    });
  }

  void FillHead(const http::request<http::string_body>& msg) {
    request_ = HttpRequest();
    request_.method = std::string(msg.method_string());
    request_.target = std::string(msg.target());
    const auto q = request_.target.find('?');
    request_.path = web::PercentDecode(std::string_view(request_.target).substr(0, q), web::Plus::kLiteral);
    if (q != std::string::npos) request_.query = request_.target.substr(q + 1);
    request_.version = "HTTP/" + std::to_string(msg.version() / 10) + "." + std::to_string(msg.version() % 10);
    for (const auto& f : msg) {
      request_.headers.emplace_back(std::string(f.name_string()), std::string(f.value()));
      if (request_.headers.size() > owner_->limits.max_header_fields) break;
    }
    request_.peer_addr = address_;
    if (proxy_) {
      ForwardedClient client = ClientOf(owner_->limits.trusted_proxies, address_, request_.headers);
      request_.remote_addr = std::move(client.address);
      request_.forwarded_scheme = std::move(client.scheme);
      request_.forwarded_host = std::move(client.host);
    } else {
      request_.remote_addr = address_;
    }
    // The connection's own end, asked of the socket once.
    if (!local_known_) {
      beast::error_code e;
      const auto local = stream_.socket().local_endpoint(e);
      if (!e) {
        local_addr_ = local.address().to_string();
        local_port_ = local.port();
      }
      local_known_ = true;
    }
    request_.local_addr = local_addr_;
    request_.local_port = local_port_;
  }

  void Dispatch() {
    request_.body = std::move(parser_->get().body());
    keep_alive_ = parser_->get().keep_alive();
    head_ = parser_->get().method() == http::verb::head;
    stream_.expires_never();
    busy_ = true;
    if (owner_->quick) {
      HttpResponse quick;
      bool answered = false;
      try {
        answered = owner_->quick(request_, quick);
      } catch (...) {
        answered = false;  // the worker answers it, and tells what went wrong
      }
      if (answered) return Write(std::move(quick), false);
    }
    auto self = shared_from_this();
    asio::post(*owner_->workers, [self, guard = asio::make_work_guard(owner_->io)] {
      auto response = std::make_shared<HttpResponse>();
      auto failed = [&](const std::string& what) {
        std::cerr << "error serving " << self->request_.path << " to " << self->request_.remote_addr << ": "
                  << what << "\n";
        *response = HttpResponse();
        self->owner_->refusal(500, self->request_, *response);
      };
      try {
        self->owner_->handler(self->request_, *response);
      } catch (const std::exception& e) {
        failed(e.what());
      } catch (...) {
        failed("an exception that is not a std::exception");
      }
      asio::post(self->stream_.get_executor(), [self, response] { self->Write(std::move(*response), false); });
    });
  }

  // Answers `status` from the transport itself, then closes the connection.
  void Refuse(int status) {
    if (request_.method.empty() && parser_) {
      // The head did not parse as a whole: take what is known of it.
      request_.method = std::string(parser_->get().method_string());
      const std::string target(parser_->get().target());
      request_.path =
          web::PercentDecode(std::string_view(target).substr(0, target.find('?')), web::Plus::kLiteral);
    }
    if (request_.remote_addr.empty()) request_.remote_addr = request_.peer_addr = address_;
    HttpResponse response;
    owner_->refusal(status, request_, response);
    keep_alive_ = false;
    head_ = false;
    Write(std::move(response), true);
  }

  void Write(HttpResponse answer, bool drain) {
    busy_ = true;    // until the answer is written
    LeaveRequest();  // before the answer goes out, so the client's next request finds it counted out
    auto res = std::make_shared<http::response<http::string_body>>();
    res->result(static_cast<unsigned>(answer.status));
    res->version(11);
    for (auto& [name, value] : answer.headers) res->insert(name, value);
    // Every answer says when it was made.
    if (res->find(http::field::date) == res->end()) res->set(http::field::date, web::HttpDate(std::time(nullptr)));
    const bool from_file = answer.file_body.has_value();
    const std::size_t size = from_file ? static_cast<std::size_t>(answer.file_body->length) : answer.body.size();
    if (!head_ && !from_file) res->body() = std::move(answer.body);
    answer.body = std::string();
    // A 304 has no body, and no length of one.
    if (answer.status != 304) res->content_length(size);
    keep_alive_ = keep_alive_ && !owner_->stopping;
    res->keep_alive(keep_alive_);
    const auto deadline =
        owner_->limits.body_deadline_base + std::chrono::milliseconds(size * 1000 / owner_->limits.body_min_rate);
    if (from_file && !head_) return WriteFromFile(*res, std::move(*answer.file_body), deadline, drain);
    stream_.expires_after(deadline);
    http::async_write(stream_, *res, [self = shared_from_this(), res, drain](beast::error_code ec, std::size_t) {
      res->body() = std::string();
      self->Written(ec, drain);
    });
  }

  // An answer is written (or could not be): the connection reads its next request, drains or
  // closes.
  void Written(beast::error_code ec, bool drain) {
    busy_ = false;
    if (ec) return Close();
    if (drain) return Drain();
    if (!keep_alive_) return Close();
    // Stopping: the next request is answered only when it is here already.
    if (owner_->stopping && !RequestArrived()) return Close();
    request_ = HttpRequest();
    ReadHead();
  }

  // The head of `res`, then the file's bytes from its descriptor to the socket (sendfile), as
  // fast as the client takes them, within `deadline`.
  void WriteFromFile(const http::response<http::string_body>& res, HttpResponse::FileBody body,
                     std::chrono::steady_clock::duration deadline, bool drain) {
    std::string head = "HTTP/1.1 " + std::to_string(res.result_int()) + " ";
    const auto reason = res.reason();
    head.append(reason.data(), reason.size());
    head += "\r\n";
    for (const auto& f : res) {
      const auto name = f.name_string();
      const auto value = f.value();
      head.append(name.data(), name.size());
      head += ": ";
      head.append(value.data(), value.size());
      head += "\r\n";
    }
    head += "\r\n";
    sending_ = Sending{std::move(head), 0, std::move(body)};
    beast::error_code e;
    stream_.socket().native_non_blocking(true, e);
    if (e) return Written(e, drain);
    stream_.expires_never();
    send_timer_.expires_after(deadline);
    send_timer_.async_wait([self = shared_from_this()](beast::error_code ec) {
      if (!ec && self->sending_) self->Close();  // the client did not take the file in time
    });
    SendSome(drain);
  }

  // Sends what the socket takes now; waits for room for the rest.
  void SendSome(bool drain) {
    Sending& s = *sending_;
    const int socket = stream_.socket().native_handle();
    auto failed = [&](int error) {
      sending_.reset();
      send_timer_.cancel();
      Written(beast::error_code(error, beast::system_category()), drain);
    };
    while (s.head_sent < s.head.size()) {
      const ssize_t n =
          ::send(socket, s.head.data() + s.head_sent, s.head.size() - s.head_sent, MSG_NOSIGNAL | MSG_MORE);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return WaitToSend(drain);
      if (n < 0) return failed(errno);
      s.head_sent += static_cast<std::size_t>(n);
    }
    while (s.body.length > 0) {
      off_t offset = static_cast<off_t>(s.body.offset);
      const ssize_t n = ::sendfile(socket, s.body.file->fd(), &offset,
                                   static_cast<std::size_t>(std::min<std::uint64_t>(s.body.length, 1u << 30)));
      if (n < 0 && errno == EINTR) continue;
      if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return WaitToSend(drain);
      if (n < 0) return failed(errno);
      if (n == 0) return failed(EIO);  // the file shrank: the length told cannot be kept
      s.body.offset += static_cast<std::uint64_t>(n);
      s.body.length -= static_cast<std::uint64_t>(n);
    }
    sending_.reset();
    send_timer_.cancel();
    Written(beast::error_code(), drain);
  }

  void WaitToSend(bool drain) {
    stream_.socket().async_wait(tcp::socket::wait_write, [self = shared_from_this(), drain](beast::error_code ec) {
      if (!self->sending_) return;
      if (ec) {
        self->sending_.reset();
        self->send_timer_.cancel();
        return self->Written(ec, drain);
      }
      self->SendSome(drain);
    });
  }

  // True when bytes of a request have come: read into the buffer or the parser, or waiting in
  // the socket.
  bool RequestArrived() {
    beast::error_code e;
    return buffer_.size() > 0 || (parser_ && parser_->got_some()) || stream_.socket().available(e) > 0;
  }

  // Reads and drops what the client still sends, for a short while, then closes.
  void Drain() {
    beast::error_code e;
    stream_.socket().shutdown(tcp::socket::shutdown_send, e);
    stream_.expires_after(kDrainTime);
    drain_buffer_.resize(64 * 1024);
    DrainSome();
  }
  void DrainSome() {
    stream_.async_read_some(asio::buffer(drain_buffer_),
                            [self = shared_from_this()](beast::error_code ec, std::size_t n) {
                              self->drained_ += n;
                              if (ec || self->drained_ > kDrainBytes) return self->Close();
                              self->DrainSome();
                            });
  }

  // The request's client no longer holds a connection.
  void LeaveRequest() {
    if (counted_.empty()) return;
    owner_->Leave(nullptr, counted_);
    counted_.clear();
  }

  void Close() {
    beast::error_code e;
    stream_.socket().shutdown(tcp::socket::shutdown_both, e);
    stream_.close();
  }

  HttpTransport::Impl* owner_;
  beast::tcp_stream stream_;
  std::string address_;
  bool proxy_ = false;
  std::string counted_;  // the client counted for the request in progress ("" when none)
  bool local_known_ = false;
  std::string local_addr_;
  int local_port_ = 0;
  beast::flat_buffer buffer_;
  std::optional<http::request_parser<http::string_body>> parser_;
  HttpRequest request_;
  bool keep_alive_ = false;
  bool head_ = false;
  std::vector<char> drain_buffer_;
  std::uint64_t drained_ = 0;
  bool busy_ = false;  // a worker runs this connection's request, or its answer is being written
  // An answer being sent from a file: its head, how much of it went, and the file's bytes to go.
  struct Sending {
    std::string head;
    std::size_t head_sent = 0;
    HttpResponse::FileBody body;
  };
  std::optional<Sending> sending_;
  asio::steady_timer send_timer_{stream_.get_executor()};
};

void HttpTransport::Impl::Accept() {
  acceptor.async_accept(asio::make_strand(io), [this](beast::error_code ec, tcp::socket socket) {
    if (ec) {
      if (!acceptor.is_open() || stopping) return;
      return Accept();
    }
    beast::error_code e;
    const auto remote = socket.remote_endpoint(e);
    const std::string address = e ? std::string() : NormalAddress(remote.address().to_string()).value_or("");
    const bool proxy = !address.empty() && limits.trusted_proxies.Contains(address);
    if (stopping || (!proxy && !address.empty() && !Admit(address))) {
      socket.close(e);
    } else {
      socket.set_option(tcp::no_delay(true), e);
      auto c = std::make_shared<Connection>(this, std::move(socket), address, proxy);
      {
        std::lock_guard<std::mutex> lock(mu);
        live.emplace(c.get(), c);
      }
      c->Start();
    }
    if (!stopping) Accept();
  });
}

void HttpTransport::Impl::CloseAll() {
  beast::error_code e;
  acceptor.close(e);
  std::vector<std::shared_ptr<Connection>> all;
  {
    std::lock_guard<std::mutex> lock(mu);
    for (auto& [p, w] : live) {
      if (auto c = w.lock()) all.push_back(std::move(c));
    }
  }
  for (auto& c : all) asio::post(c->executor(), [c] { c->StopNow(); });
  if (all.empty()) return;
  stop_timer.expires_after(limits.stop_grace);
  stop_timer.async_wait([this](beast::error_code ec) {
    if (!ec) ForceCloseAll();
  });
}

void HttpTransport::Impl::ForceCloseAll() {
  std::vector<std::shared_ptr<Connection>> all;
  {
    std::lock_guard<std::mutex> lock(mu);
    for (auto& [p, w] : live) {
      if (auto c = w.lock()) all.push_back(std::move(c));
    }
  }
  if (!all.empty()) {
    std::cerr << "stopping: " << all.size() << " connection(s) still open after "
              << std::chrono::duration_cast<std::chrono::seconds>(limits.stop_grace).count() << " s; closed\n";
  }
  for (auto& c : all) asio::post(c->executor(), [c] { c->CloseNow(); });
}

HttpTransport::HttpTransport(TransportLimits limits, Handler handler, Refusal refusal, QuickHandler quick)
    : impl_(std::make_unique<Impl>(limits, std::move(handler), std::move(refusal), std::move(quick))) {}

HttpTransport::~HttpTransport() { Stop(); }

int HttpTransport::Bind(const std::string& host, int port, std::string* error) {
  beast::error_code ec;
  auto failed = [&](const std::string& why) {
    if (error) {
      *error = why;
      if (!error->empty()) (*error)[0] = static_cast<char>(std::tolower(static_cast<unsigned char>((*error)[0])));
    }
    return -1;
  };
  const auto address = asio::ip::make_address(host, ec);
  if (ec) return failed("not an IP address: " + host);
  tcp::endpoint endpoint(address, static_cast<unsigned short>(port));
  auto& acceptor = impl_->acceptor;
  acceptor.open(endpoint.protocol(), ec);
  if (ec) return failed(ec.message());
  acceptor.set_option(asio::socket_base::reuse_address(true), ec);
  acceptor.bind(endpoint, ec);
  if (!ec) acceptor.listen(asio::socket_base::max_listen_connections, ec);
  if (ec) {
    const std::string why = ec.message();
    acceptor.close(ec);
    return failed(why);
  }
  return acceptor.local_endpoint().port();
}

bool HttpTransport::Serve() {
  if (!impl_->acceptor.is_open() || impl_->stopping) return false;
  // Stop before this point closes nothing yet: its close waits in the context and runs below.
  // The threads started here take the stop signals blocked (a thread inherits the mask of the
  // thread that starts it), so that the process's own signal handling gets them, never a worker.
  sigset_t stop_signals, before;
  sigemptyset(&stop_signals);
  for (int sig : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&stop_signals, sig);
  pthread_sigmask(SIG_BLOCK, &stop_signals, &before);
  impl_->workers.emplace(static_cast<std::size_t>(std::max(1, impl_->limits.workers)));
  impl_->Accept();
  impl_->running = true;
  // A few I/O threads carry every connection; the workers carry the requests.
  std::vector<std::thread> io_threads;
  for (int i = 0; i < 2; ++i) io_threads.emplace_back([this] { impl_->io.run(); });
  pthread_sigmask(SIG_SETMASK, &before, nullptr);
  impl_->io.run();  // returns once the acceptor and every connection are closed
  for (auto& t : io_threads) t.join();
  impl_->workers->join();
  impl_->running = false;
  return true;
}

void HttpTransport::Stop() {
  if (!impl_ || impl_->stopping.exchange(true)) return;
  // On the acceptor's strand, so it never runs beside an accept; before Serve, it runs (or is
  // dropped) with the context.
  asio::post(impl_->acceptor.get_executor(), [impl = impl_.get()] { impl->CloseAll(); });
}

bool HttpTransport::IsRunning() const { return impl_->running; }

}  // namespace qv::host
