#pragma once
// Sending a finished album to the user's web album server through the upload
// library: the files go as they are, the start page last, while the upload
// dialog follows the transfer and the album choice asks which album receives
// them. With no account set up yet, the album drop-target program is offered
// instead. The dialogs and texts are the album library's own (Albumgen_Res);
// the upload library, its settings and its clear-login question come from
// libs/print.
#include <memory>
#include <string>
#include <vector>

#include "platform/uiframe/Dialog.h"
#include "res/Albumgen_Res.h"

struct UploadLibrary;
struct UPLOADSETTINGS;

namespace albumpublish {

// Texts of the web album library's resource library.
constexpr UINT kTextCaption = res::Albumgen_Res::text::WebAlbum;
constexpr UINT kTextStartDropTarget = res::Albumgen_Res::text::StartDropTarget;
constexpr UINT kTextNoBrowser = res::Albumgen_Res::text::NoBrowser;
constexpr UINT kTextSent = res::Albumgen_Res::text::AlbumHasBeenSentPress;
constexpr UINT kTextSentNoAddress = res::Albumgen_Res::text::SentNoAddress;
constexpr UINT kTextPercent = res::Albumgen_Res::text::SendingAlbum;  // %d
constexpr UINT kTextStep = res::Albumgen_Res::text::Wait;
constexpr UINT kTextFailed = res::Albumgen_Res::text::AlbumCouldNotBeSent;
constexpr UINT kTextClearLogin = res::Albumgen_Res::text::ClearLogin;  // server

// The registry key and file of the drop-target program.
constexpr char kDropTargetKey[] = "Software\\Kavlo Systems\\Kavlo Pellow";
constexpr char kDropTargetProgram[] = "pellow.exe";

// What became of a publishing request.
enum class PublishResult {
  NoLibrary,        // the upload library or one of its entries is missing
  DropTargetShown,  // no account: the drop-target program was started instead
  Ran,              // the upload ran (sent, failed or cancelled)
};

// Tests: the next load of the web album library starts afresh (the first
// album request asks again).
void ResetAlbumRequests();

}  // namespace albumpublish

// The upload's progress. The server line's text is a format for the
// address; the last two controls are not used here and stay hidden.
class CAlbumUploadDlg : public CDialog {
 public:
  static constexpr UINT kTemplate = res::Albumgen_Res::dialog::WebAlbumDialog;
  static constexpr int kServer = res::Albumgen_Res::WebAlbumDialog::SendingAlbumToLabel;
  static constexpr int kStatus = res::Albumgen_Res::WebAlbumDialog::ConnectingToServerLabel;
  static constexpr int kProgress = res::Albumgen_Res::WebAlbumDialog::ProgressBar;
  static constexpr int kUnused1 = res::Albumgen_Res::WebAlbumDialog::UnusedLabel;
  static constexpr int kUnused2 = res::Albumgen_Res::WebAlbumDialog::UnusedEdit;

  CAlbumUploadDlg(wxWindow* parent, UploadLibrary& lib, UPLOADSETTINGS& settings, HINSTANCE resources);
  BOOL OnInitDialog() override;
  void OnOK() override;
  void OnCancel() override;
  LRESULT OnUploadState(WPARAM state, LPARAM datum);
  // The album's address the server gave at the end ("" when none).
  const std::string& AlbumAddress() const { return m_address; }

 private:
  void SetStatus(unsigned id, int value = 0);
  void ChooseAlbum();
  void EndOfTransfer();

  UploadLibrary& m_lib;
  UPLOADSETTINGS& m_settings;
  HINSTANCE m_resources;
  std::string m_address;

  DECLARE_MESSAGE_MAP()
};

// The album that receives the files: the server's own, a new one or one of
// the server's. The three choices' numbers follow each other in that order.
class CAlbumServerChoiceDlg : public CDialog {
 public:
  static constexpr UINT kTemplate = res::Albumgen_Res::dialog::ChooseAlbumDialog;
  static constexpr int kDefault = res::Albumgen_Res::ChooseAlbumDialog::ServersOwnAlbumRadio;
  static constexpr int kNew = res::Albumgen_Res::ChooseAlbumDialog::NewAlbumRadio;
  static constexpr int kExisting = res::Albumgen_Res::ChooseAlbumDialog::ExistingAlbumRadio;
  static constexpr int kName = res::Albumgen_Res::ChooseAlbumDialog::NewAlbumName;
  static constexpr int kAlbums = res::Albumgen_Res::ChooseAlbumDialog::AlbumList;
  static constexpr int kDontAsk = res::Albumgen_Res::ChooseAlbumDialog::DoNotAskCheck;
  static_assert(kNew == kDefault + 1 && kExisting == kDefault + 2);

  CAlbumServerChoiceDlg(wxWindow* parent, UploadLibrary& lib, HINSTANCE resources);
  ~CAlbumServerChoiceDlg() override;
  BOOL OnInitDialog() override;
  void OnOK() override;
  // The album chosen on OK ("" for the server's own).
  const std::string& AlbumName() const;

 private:
  void ApplyMode(int mode);

  UploadLibrary& m_lib;
  std::unique_ptr<UPLOADSETTINGS> m_settings;  // its own copy, saved on OK
};

// Publishing a finished web album on the user's web album server. `files`:
// every picture as the host gave it, then the start page. `resources`: the
// web album library's resource library, which holds the two dialogs and
// their texts. Modal for `parent`.
albumpublish::PublishResult PublishAlbumFiles(wxWindow* parent, const std::vector<std::string>& files,
                                              HINSTANCE resources);
