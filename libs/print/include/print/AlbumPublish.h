#pragma once
// Sending a finished album to the user's web album server through the upload
// library: the files go as they are, the start page last, while dialog 4013
// follows the transfer and dialog 4014 asks which album receives them. With
// no account set up yet, the album drop-target program is offered instead.
#include <string>
#include <vector>

#include <memory>

#include "platform/uiframe/Dialog.h"

struct UploadLibrary;
struct UPLOADSETTINGS;

namespace albumpublish {

// Texts of the web album library's resource library.
constexpr UINT kTextCaption = 26032;
constexpr UINT kTextStartDropTarget = 26138;
constexpr UINT kTextNoBrowser = 26139;
constexpr UINT kTextSent = 26140;
constexpr UINT kTextSentNoAddress = 26141;
constexpr UINT kTextPercent = 26142;  // %d
constexpr UINT kTextStep = 26143;
constexpr UINT kTextFailed = 26144;
constexpr UINT kTextClearLogin = 26146;  // server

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

// The upload's progress (4013). This dialog and the next are the web album
// library's (Albumgen_Res); its generated ids header sits a layer above this
// library, so their numbers are written out here.
class CAlbumUploadDlg : public CDialog {
 public:
  static constexpr UINT kTemplate = 4013;
  static constexpr int kServer = 10060;
  static constexpr int kStatus = 10061;
  static constexpr int kProgress = 10303;
  static constexpr int kUnused1 = 10304;
  static constexpr int kUnused2 = 10100;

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

// The album that receives the files (4014).
class CAlbumServerChoiceDlg : public CDialog {
 public:
  static constexpr UINT kTemplate = 4014;
  static constexpr int kDefault = 10200;
  static constexpr int kNew = 10201;
  static constexpr int kExisting = 10202;
  static constexpr int kName = 10100;
  static constexpr int kAlbums = 10090;
  static constexpr int kDontAsk = 10305;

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
