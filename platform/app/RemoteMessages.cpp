// A connection carries frames, each a length and that many bytes.
//   request: token wantsReply message        answer: message
// The server reads connections in the order in which they were made, which keeps a sender's order.
#include "platform/app/RemoteMessages.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "platform/app/PostOffice.h"
#include "platform/storage/Wire.h"

namespace {

constexpr size_t kLargestFrame = 0x10000000;
// How long a peer may stall in the middle of a frame.
constexpr timeval kPatience = {5, 0};

class SocketName {
 public:
  // The kind is part of the name, so a signature made of digits can't be mistaken for a process.
  explicit SocketName(team_id team) : SocketName("team", std::to_string(team)) {}
  explicit SocketName(const char* signature) : SocketName("signature", signature) {}

  const sockaddr* Address() const { return reinterpret_cast<const sockaddr*>(&address_); }
  socklen_t Size() const { return sizeof address_; }

 private:
  // A name has little room, so what may be long goes in as a hash.
  SocketName(const char* kind, const std::string& key) {
    const char* session = std::getenv("QOOS_SESSION");
    size_t hash = std::hash<std::string>()(key + '\n' + (session ? session : ""));
    std::string name =
        "qoos/" + std::to_string(geteuid()) + '/' + kind + '/' + std::to_string(hash);
    // The first byte stays zero, which on Linux puts the name in the abstract namespace instead of
    // on disk. Size covers the whole structure, so the zeros after the name belong to it, and both
    // ends must pass the same size.
    name.copy(address_.sun_path + 1, sizeof address_.sun_path - 1);
  }

  sockaddr_un address_ = {AF_UNIX, {}};
};

class Connection {
 public:
  explicit Connection(int socket) : socket_(socket) {
    setsockopt(socket_, SOL_SOCKET, SO_RCVTIMEO, &kPatience, sizeof kPatience);
    setsockopt(socket_, SOL_SOCKET, SO_SNDTIMEO, &kPatience, sizeof kPatience);
  }
  explicit Connection(const SocketName& name)
      : Connection(socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
    // A failure isn't reported here; Peer then finds no process at the other end and returns an
    // error.
    while (connect(socket_, name.Address(), name.Size()) != 0 && errno == EINTR) {
    }
  }
  Connection(const Connection&) = delete;
  ~Connection() { close(socket_); }

  // The process at the other end; an error when there is none, or it is another user's.
  team_id Peer() const {
    ucred peer = {};
    socklen_t size = sizeof peer;
    if (getsockopt(socket_, SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0 || peer.pid <= 0) {
      return QO_BAD_PORT_ID;
    }
    return peer.uid == geteuid() ? peer.pid : QO_PERMISSION_DENIED;
  }

  status_t WriteFrame(std::string_view frame) {
    if (frame.size() > kLargestFrame) return QO_BAD_VALUE;
    WireWriter out;
    out.String(frame);
    for (std::string_view rest = out.bytes; !rest.empty();) {
      // MSG_NOSIGNAL turns a closed peer into an error, where SIGPIPE would end the process. A
      // send may take only part of the bytes, and one that runs into kPatience fails like any
      // other error.
      ssize_t sent = send(socket_, rest.data(), rest.size(), MSG_NOSIGNAL);
      if (sent < 0 && errno != EINTR) return QO_BAD_PORT_ID;
      if (sent > 0) rest.remove_prefix(size_t(sent));
    }
    return QO_OK;
  }

  bool ReadFrame(std::string& frame) {
    if (!Read(frame, kWireWordSize)) return false;
    size_t size = WireReader(frame).Word();
    return size <= kLargestFrame && Read(frame, size);
  }

  // Waits without limit for a frame or the connection's end; false when the thread is killed.
  bool AwaitFrame() {
    pollfd event = {socket_, POLLIN, 0};
    // A connection that ends also wakes poll, so true doesn't promise a frame; ReadFrame finds
    // that out.
    while (poll(&event, 1, int(kKillCheckInterval.count())) <= 0) {
      if (thread_is_canceled()) return false;
    }
    return true;
  }

 private:
  bool Read(std::string& bytes, size_t size) {
    bytes.resize(size);
    for (size_t done = 0; done < size;) {
      ssize_t received = recv(socket_, &bytes[done], size - done, 0);
      if (received == 0 || (received < 0 && errno != EINTR)) return false;
      if (received > 0) done += size_t(received);
    }
    return true;
  }

  int socket_;
};

// Negative when the name is taken.
int Listen(const SocketName& name) {
  // Non-blocking, so that accept4 returns at once when no connection is left. The accepted socket
  // doesn't inherit this on Linux, and its reads wait up to kPatience.
  int listener = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (bind(listener, name.Address(), name.Size()) == 0 && listen(listener, SOMAXCONN) == 0) {
    return listener;
  }
  close(listener);
  return -1;
}

void TakeRequest(int listener) {
  // Shared, because a carrier keeps the connection open for as long as it exists itself. Without
  // one, the connection closes when this function returns.
  auto connection = std::make_shared<Connection>(accept4(listener, nullptr, nullptr, SOCK_CLOEXEC));
  std::string frame;
  if (connection->Peer() < 0 || !connection->ReadFrame(frame)) return;

  WireReader in(frame);
  int32_t token = int32_t(in.Word());
  bool wantsReply = in.Word() != 0;
  QoMessage message;
  if (message.Unflatten(in.String()) != QO_OK || !in.Succeeded()) return;
  message.MarkRemote();
  // Leaving before there is a ReplyPath closes the connection without an answer, so a sender who
  // waits gets QO_BAD_PORT_ID rather than QO_NO_REPLY.
  if (!PostOffice::Instance().Find(token).mailbox) return;

  ReplyPath::Carrier carrier;
  if (wantsReply) {
    carrier = [connection](const QoMessage& reply) {
      return connection->WriteFrame(reply.Flatten());
    };
  }
  PostOffice::Instance().Deliver(ReplyPath::Forward(message, std::move(carrier)), token);
}

}  // namespace

team_id RemoteMessages_FindTeam(const char* signature) {
  return Connection(SocketName(signature)).Peer();
}

bool RemoteMessages_IsListening(team_id team) {
  return Connection(SocketName(team)).Peer() == team;
}

status_t RemoteMessages_Send(team_id team, int32_t token, const QoMessage& message,
                             QoMessage* reply) {
  Connection connection{SocketName(team)};
  if (connection.Peer() != team) return QO_BAD_PORT_ID;
  WireWriter request;
  request.Word(uint32_t(token));
  request.Word(reply != nullptr);
  request.String(message.Flatten());
  status_t error = connection.WriteFrame(request.bytes);
  // Without a reply to wait for, QO_OK means only that the frame was written, not that a handler
  // has it.
  if (error || !reply) return error;

  if (!connection.AwaitFrame()) return QO_CANCELED;
  std::string answer;
  if (!connection.ReadFrame(answer)) return QO_BAD_PORT_ID;
  reply->MarkRemote();
  return reply->Unflatten(answer);
}

// thread_ is the last member, so the sockets and the event exist before Serve uses them. When a
// signature is taken, bySignature_ is -1, which poll ignores, and the application can still be
// reached by its process.
MessageServer::MessageServer(const char* signature)
    : byTeam_(Listen(SocketName(getpid()))),
      bySignature_(Listen(SocketName(signature))),
      stopEvent_(eventfd(0, EFD_CLOEXEC)),
      thread_(&MessageServer::Serve, this) {}

MessageServer::~MessageServer() {
  eventfd_write(stopEvent_, 1);
  // Serve must have ended before the descriptors are closed, since it polls them.
  thread_.join();
  for (int descriptor : {bySignature_, byTeam_, stopEvent_}) close(descriptor);
}

void MessageServer::Serve() {
  for (;;) {
    pollfd events[] = {{stopEvent_, POLLIN, 0}, {byTeam_, POLLIN, 0}, {bySignature_, POLLIN, 0}};
    poll(events, std::size(events), -1);
    for (const pollfd& event : events) {
      if (!event.revents) continue;
      if (event.fd == stopEvent_) return;
      // One connection is taken per socket and round; poll reports the socket again while more are
      // waiting.
      TakeRequest(event.fd);
    }
  }
}
