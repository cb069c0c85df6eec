// Messages between processes; private to the kit.
//
// An application listens on two local sockets, one named after its process and one after its
// signature. Each message has a connection of its own, on which the answer comes back, so the end
// of either process shows as the end of the connection. Both sides check that the other is the same
// user. The names are on no disk; processes with different values of $QOOS_SESSION don't meet.
#pragma once

#include <thread>

#include "platform/app/Message.h"

// The process of the application with a signature, or an error.
team_id RemoteMessages_FindTeam(const char* signature);
bool RemoteMessages_IsListening(team_id team);

// Sends a message to a handler of another process, and waits for its answer if `reply` isn't null.
status_t RemoteMessages_Send(team_id team, int32_t token, const QoMessage& message,
                             QoMessage* reply);

// Takes in the messages of other processes for as long as it exists. Of several applications with
// one signature, the first is the one that is found.
class MessageServer {
 public:
  explicit MessageServer(const char* signature);
  ~MessageServer();

 private:
  void Serve();

  int byTeam_;
  int bySignature_;
  int stopEvent_;
  std::thread thread_;
};
