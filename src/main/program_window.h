// The program's side of the window (host/window_host.h): the page bridge over the command
// table, the interface's files with the commands' one-time transfers and the page's
// uploads, and the rules of the page's downloads in the Downloads folder. The start-up
// (src/app) and the desktop tests hand it to the platform's window as its WindowSetup.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app_context.h"
#include "command_table.h"
#include "host/window_host.h"
#include "page_bridge.h"

namespace ov {

class ProgramWindow final : public PageHost, public PageFiles, public DownloadRules {
 public:
  // `app` and `commands` (its host, transfers and uploads) must outlive it. Without
  // transfers or uploads in `commands`, none are offered to the page or taken from it.
  ProgramWindow(const AppContext& app, CommandContext& commands);

  // The window's names and icon, and this object as the program's side.
  WindowSetup setup();

  std::string document_script() const override;
  void document_committed() override;
  std::optional<std::string> event_script(std::string_view event, const Json& payload) const override;
  void answer(const Json& message, std::string_view page_address, WindowOperations& window,
              std::function<void(CommandReply)> reply) override;
  std::string picked_files_script(const std::vector<PickedFile>& picks) const override;
  void log(std::string_view level, const std::string& message) override;

  SchemeReply serve(std::string_view address) override;
  bool offers_transfers() const override { return commands_.transfers != nullptr; }
  bool offers_uploads() const override { return commands_.uploads != nullptr; }
  std::optional<std::string> take_transfer(std::string_view token) override;
  Result<std::string> hold_upload(int fd, std::uint64_t byte_length) override;
  void drop_lapsed() override;

  Result<std::string> choose_path(std::string_view suggested,
                                  const std::function<bool(const std::string&)>& taken) override;
  std::string failure_text(std::string_view place, std::string_view why) const override;
  std::optional<std::string> finished_failure(const std::string& path, std::uint64_t received,
                                              std::optional<std::uint64_t> declared) const override;
  std::string failed_text(const std::string& path, std::uint64_t expected,
                          const std::optional<std::string>& web_error) const override;

 private:
  const AppContext& app_;
  CommandContext& commands_;
  BridgeSession session_;
};

}  // namespace ov
