#pragma once
// How the upload library talks to a server. The library runs one transport
// per session on its worker thread; tests put a scripted one in its place.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace albumsend {

enum class LoginResult { Ok, Refused, Unreachable };

class Transport {
 public:
  virtual ~Transport() = default;
  virtual LoginResult Login(const std::string& server, const std::string& user, const std::string& password) = 0;
  // The names of the user's albums, as read at the login.
  virtual std::vector<std::string> Albums() = 0;
  // Makes the album when it is missing and gives its address; an empty name
  // is the server's own address. False when the album cannot be made.
  virtual bool OpenAlbum(const std::string& name, std::string& address) = 0;
  // Sends one file into the album. `progress` gets the bytes sent and the
  // file's size; answering false aborts the transfer.
  virtual bool Send(const std::string& path, const std::string& address,
                    const std::function<bool(int64_t, int64_t)>& progress) = 0;
  // Keeps a sent file's description on the server beside it. A transport
  // that has nowhere to keep one takes it as kept.
  virtual bool Describe(const std::string& /*path*/, const std::string& /*address*/,
                        const std::string& /*description*/) {
    return true;
  }
};

using TransportFactory = std::function<std::unique_ptr<Transport>()>;

// The WebDAV and FTP transport over libcurl. A description goes into the
// file's Dublin Core "description" property (PROPPATCH) on WebDAV, and into
// a UTF-8 side file named after the picture with ".txt" added on FTP.
std::unique_ptr<Transport> MakeCurlTransport();

// Replaces the transport of later sessions (null: back to MakeCurlTransport).
void SetTransportFactory(TransportFactory factory);

// True for the address schemes the library speaks: http, https, ftp, ftps.
bool IsAcceptedAddress(const std::string& address);

// The text as XML character data: markup characters as entities, characters
// XML cannot carry and broken UTF-8 dropped.
std::string XmlText(const std::string& text);

}  // namespace albumsend
