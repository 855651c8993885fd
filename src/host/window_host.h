// The host interface of the window: what the platform (src/platform, the only code that
// touches GTK and WebKit) implements for the program and what it consumes of it. The
// platform implements the window's operations and HostServices (host/host_services.h); it
// consumes the page's bridge, the page's files and transfers, the rules of its downloads
// and later starts' requests for the window, which the program implements
// (src/main/program_window.h). The start-up (src/app) hands the one to the other.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/json.h"
#include "core/result.h"
#include "host/host_services.h"
#include "host/page_protocol.h"

namespace ov {

// What the title bar's window commands need of the real window.
class WindowOperations {
 public:
  virtual ~WindowOperations() = default;
  virtual void minimize() = 0;
  virtual void toggle_maximize() = 0;
  // Closes after the current reply has gone out.
  virtual void close() = 0;
  virtual void start_dragging() = 0;
  virtual bool is_maximized() = 0;
};

// The program's side of the window's page: the script it injects, the answers to the page's
// messages and the events it hands the page.
class PageHost {
 public:
  virtual ~PageHost() = default;
  // The script injected at document start into the top frame of the host's own pages.
  virtual std::string document_script() const = 0;
  // The main frame committed a new document: the old one's event listeners are gone.
  virtual void document_committed() = 0;
  // The script that hands `event` to the page's listeners; nullopt when it listens for none.
  virtual std::optional<std::string> event_script(std::string_view event, const Json& payload) const = 0;
  // Answers one message (read by read_page_message) that the page sent while the web view's
  // main frame showed `page_address`: `reply` gets the answer once, at once or later on the
  // main loop.
  virtual void answer(const Json& message, std::string_view page_address, WindowOperations& window,
                      std::function<void(CommandReply)> reply) = 0;
  // The script that gives the files just picked in the page's file chooser their full paths.
  virtual std::string picked_files_script(const std::vector<PickedFile>& picks) const = 0;
  // Writes one line of the program's log (a pick the chooser refused, say).
  virtual void log(std::string_view level, const std::string& message) = 0;
};

// What the own scheme answers for one address.
struct SchemeReply {
  int status = 200;
  std::string content_type;
  std::string body;
  // Kept by no cache (a one-time transfer).
  bool no_store = false;
};

// The page's files, and the bytes that travel beside its messages: one-time transfers to the
// page and the page's uploads, both also through the web process extension.
class PageFiles {
 public:
  virtual ~PageFiles() = default;
  // The own scheme's answer for `address`: an interface file, or a transfer's bytes once.
  virtual SchemeReply serve(std::string_view address) = 0;
  // Whether transfers are offered to the page, and uploads taken from it.
  virtual bool offers_transfers() const = 0;
  virtual bool offers_uploads() const = 0;
  // The bytes of a transfer token, once; nullopt for a token unknown, used or lapsed.
  virtual std::optional<std::string> take_transfer(std::string_view token) = 0;
  // Takes over `fd`, a sealed memory file of `byte_length` bytes, and holds it for one claim:
  // its token, or why it is refused.
  virtual Result<std::string> hold_upload(int fd, std::uint64_t byte_length) = 0;
  // Frees the transfers and uploads whose time is up.
  virtual void drop_lapsed() = 0;
};

// Where the page's downloads are written and how one that ended is judged; each failure is a
// text the page shows as it is.
class DownloadRules {
 public:
  virtual ~DownloadRules() = default;
  // The path a download the page suggests `suggested` for is written to: a file name of
  // its own in the Downloads folder (made when missing), none that `taken` reports.
  virtual Result<std::string> choose_path(std::string_view suggested,
                                          const std::function<bool(const std::string&)>& taken) = 0;
  // The failure of a download that could not be written at `place`, for `why`.
  virtual std::string failure_text(std::string_view place, std::string_view why) const = 0;
  // Why a download that finished at `path` is not whole on disk, when it is not: `received`
  // bytes came, `declared` were announced (when they were).
  virtual std::optional<std::string> finished_failure(const std::string& path, std::uint64_t received,
                                                      std::optional<std::uint64_t> declared) const = 0;
  // Why a download the web view ended as failed was not written at `path` (empty when none
  // was chosen), `web_error` the web view's own words when it gave any.
  virtual std::string failed_text(const std::string& path, std::uint64_t expected,
                                  const std::optional<std::string>& web_error) const = 0;
};

// A later start of the program asking for the window, read as its bytes arrive.
class WindowRequest {
 public:
  enum class State { kWaiting, kPresent, kRefused };
  virtual ~WindowRequest() = default;
  // Readable when more bytes (or the end) arrived.
  virtual int fd() const = 0;
  // Takes what has arrived, without waiting: kPresent once the whole request is in,
  // kRefused for anything else, kWaiting while it may still come.
  virtual State read_available() = 0;
};

// Where later starts ask for the window.
class WindowRequests {
 public:
  virtual ~WindowRequests() = default;
  // Readable when a later start connects; -1 when none can.
  virtual int request_fd() const = 0;
  // Takes one waiting connection without waiting; null when none is there.
  virtual std::unique_ptr<WindowRequest> accept_request() const = 0;
};

// Everything the window is started with: its names and icon, and the program's side.
struct WindowSetup {
  // The program's identifier (the web view's profile folder, the window's class) and name.
  std::string identifier;
  std::string product_name;
  // The window's icon at `size` x `size` pixels, 4 bytes each (RGBA), rows top to bottom.
  std::function<std::vector<std::uint8_t>(int size)> icon;
  HostServices* host = nullptr;
  PageHost* page = nullptr;
  PageFiles* files = nullptr;
  DownloadRules* downloads = nullptr;
};

}  // namespace ov
