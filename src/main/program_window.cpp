#include "program_window.h"

#include <unistd.h>

#include <filesystem>

#include "app_icon.h"
#include "assets/asset_lookup.h"
#include "byte_transfers.h"
#include "byte_uploads.h"
#include "core/folders.h"
#include "download_names.h"
#include "file_commands.h"
#include "settings/log_file.h"

namespace ov {
namespace {

std::string folder_of(const std::string& path) { return std::filesystem::path(path).parent_path().string(); }

}  // namespace

ProgramWindow::ProgramWindow(const AppContext& app, CommandContext& commands) : app_(app), commands_(commands) {
  session_.key = app.bridge_key;
  session_.grants = app.grants;
}

WindowSetup ProgramWindow::setup() {
  WindowSetup setup;
  setup.identifier = std::string(app_.configuration.identifier);
  setup.product_name = std::string(app_.configuration.product_name);
  setup.icon = render_app_icon;
  setup.host = &commands_.host;
  setup.page = this;
  setup.files = this;
  setup.downloads = this;
  return setup;
}

std::string ProgramWindow::document_script() const { return bridge_script(session_.key); }

void ProgramWindow::document_committed() { session_.subscriptions.clear(); }

std::optional<std::string> ProgramWindow::event_script(std::string_view event, const Json& payload) const {
  if (!session_.subscriptions.has_listener(event)) return std::nullopt;
  return host_event_script(event, payload);
}

void ProgramWindow::answer(const Json& message, std::string_view page_address, WindowOperations& window,
                           std::function<void(CommandReply)> reply) {
  answer_page_message_later(message, page_address, session_, window, commands_, std::move(reply));
}

std::string ProgramWindow::picked_files_script(const std::vector<PickedFile>& picks) const {
  return ov::picked_files_script(picks);
}

void ProgramWindow::log(std::string_view level, const std::string& message) { (void)fs_append_log(level, message); }

SchemeReply ProgramWindow::serve(std::string_view address) {
  if (auto token = transfer_token_of_address(address)) {
    // A transfer address never falls through to the interface's files.
    std::optional<std::string> bytes;
    if (!token->empty()) bytes = take_transfer(*token);
    if (bytes) return {200, "application/octet-stream", std::move(*bytes), true};
    return {404, "text/plain; charset=utf-8", std::string(kTransferGoneText), true};
  }
  AssetResponse asset = serve_asset(*app_.assets, address, kOwnOrigin);
  return {asset.status, std::move(asset.content_type), std::move(asset.body), false};
}

std::optional<std::string> ProgramWindow::take_transfer(std::string_view token) {
  if (!commands_.transfers) return std::nullopt;
  return commands_.transfers->take(token);
}

Result<std::string> ProgramWindow::hold_upload(int fd, std::uint64_t byte_length) {
  if (!commands_.uploads) {
    ::close(fd);
    return fail(std::string("Uploads are only for the host's own page."));
  }
  return commands_.uploads->hold(fd, byte_length);
}

void ProgramWindow::drop_lapsed() {
  if (commands_.transfers) commands_.transfers->drop_lapsed();
  if (commands_.uploads) commands_.uploads->drop_lapsed();
}

Result<std::string> ProgramWindow::choose_path(std::string_view suggested,
                                               const std::function<bool(const std::string&)>& taken) {
  auto folder = fs_get_downloads_dir(commands_.host);
  if (!folder) return fail(download_failure_text("the Downloads folder", folder.error()));
  if (auto made = create_folders(*folder); !made) return fail(download_failure_text(*folder, made.error()));
  return free_download_path(*folder, safe_download_name(suggested), taken);
}

std::string ProgramWindow::failure_text(std::string_view place, std::string_view why) const {
  return download_failure_text(place, why);
}

std::optional<std::string> ProgramWindow::finished_failure(const std::string& path, std::uint64_t received,
                                                           std::optional<std::uint64_t> declared) const {
  auto problem = incomplete_download(path, received, declared);
  if (!problem) return std::nullopt;
  // The folder's own words (a full disk, no permission) say more than the short file.
  if (auto why = folder_write_refusal(folder_of(path), declared.value_or(received))) problem = *why;
  return download_failure_text(path, *problem);
}

std::string ProgramWindow::failed_text(const std::string& path, std::uint64_t expected,
                                       const std::optional<std::string>& web_error) const {
  // The web view's own words for a write that failed are only "Load request cancelled": the
  // folder is asked why it takes no file of this size.
  std::optional<std::string> why;
  if (!path.empty()) why = folder_write_refusal(folder_of(path), expected);
  if (!why) why = web_error ? *web_error : std::string("the download failed");
  return download_failure_text(path.empty() ? std::string("the Downloads folder") : path, *why);
}

}  // namespace ov
