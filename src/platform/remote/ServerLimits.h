// What one server grants its clients: how many connections, how long a
// connection may stay without a login, how long a frame may stall. The
// defaults suit a company's server; tests shorten the deadlines.
#pragma once

#include <memory>

namespace vantor {

class TSessionAuthority;

struct TServerLimits {
  // Connections served at once; more are refused at once with a message.
  // A client program holds two (its data and its service object), so this
  // serves some 250 users.
  int MaxConnections = 512;
  // A connection that has not logged in by then is closed.
  int LoginTimeoutMs = 60000;
  // A frame begun but not finished, of which no byte came for this long,
  // closes its connection.
  int FrameStallMs = 30000;
  // A logged-in connection with no call for this long is closed; 0 keeps it
  // however long it idles, since the program cannot reconnect and the
  // record a clerk is editing would be lost.
  int IdleTimeoutMs = 0;
  // Failed logins after which a connection is closed.
  int MaxFailedLogins = 5;
  // Largest request a client may send. Decoding costs about 32 bytes of
  // memory per value sent, so this bounds what one frame of tiny values
  // can take; an apply of a few thousand rows stays well below it.
  int MaxRequestBytes = 8 * 1024 * 1024;
};

// What every session of one server shares.
struct TServerConfig {
  TServerLimits Limits;
  // Judges logins; without one every login is refused.
  std::shared_ptr<TSessionAuthority> Authority;
};

}  // namespace vantor
