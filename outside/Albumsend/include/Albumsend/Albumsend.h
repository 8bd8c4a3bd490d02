#pragma once
// The upload library. A session logs in to an album server, lists the
// user's albums, and sends the queued files into one album on a worker
// thread. Everything it has to say arrives at the window given to
// kUploadFileStart as the state message (wParam the state, lParam its
// datum); string data stay valid until kUploadFileEnd or kUploadFileStop.
//
// The server is a WebDAV server (an album is a collection below the
// server's address) or an FTP server (an album is a folder); only http,
// https, ftp and ftps addresses are accepted, and certificates are checked.

#include "platform/WinTypes.h"

constexpr UINT WM_UPLOAD_STATE = 0x50F;  // WM_USER + 0x10F

// The states of WM_UPLOAD_STATE.
constexpr WPARAM UPLOAD_STATE_ENDED = 1;       // lParam: const char* album address ("" when none)
constexpr WPARAM UPLOAD_STATE_BEGIN = 2;       // the files start to move
constexpr WPARAM UPLOAD_STATE_PROGRESS = 3;    // lParam: percent done
constexpr WPARAM UPLOAD_STATE_STEP = 4;        // an intermediate step
constexpr WPARAM UPLOAD_STATE_LOGIN = 5;       // lParam: 1 logged in, -1 refused
constexpr WPARAM UPLOAD_STATE_CANNOT_GO_ON = 6;
constexpr WPARAM UPLOAD_STATE_FILE = 8;        // lParam: const char* path of the file being sent

constexpr int UPLOAD_PATH_CHARS = 260;
constexpr int UPLOAD_ALBUM_CHARS = 320;

extern "C" {

// Opens the session: logs in on a worker thread and reports state 5 (or 6
// when the server cannot be reached or its address is not accepted).
BOOL kUploadFileStart(HWND status, const char* server, const char* user, const char* password,
                      const char* installationId, int mode);
// Stops the current activity and waits for the worker to end.
void kUploadFileStop();
BOOL kAddFileToUpload(const char* path, BOOL isTempCopy, const char* description);
void kRemoveAllUploadFile();
int kGetUploadFileCount();
// Sends the queued files that have not arrived yet into `album` (empty: the
// server's own address): states 2, 8 and 3 per file, then 1.
BOOL kStartUpload(const char* album);
BOOL kStartUserPage();
// Stops and closes the session.
void kUploadFileEnd();
// Drops the files that arrived, so a new start sends only the failed ones.
void kRemoveSucessUploadFile();
BOOL kIsPartialFail();
void kSetPartialFail(BOOL failed);
// Path (UPLOAD_PATH_CHARS) and status of queue entry `index`: 1 arrived,
// 0 failed, -1 not sent yet.
BOOL kGetUploadStatus(int index, char* path, int* status);
BOOL kGetURL(char* buffer, int size);
BOOL kGetUserPageURL(char* buffer, int size);
int kGetAlbumCount();
// Name of album `index` (UPLOAD_ALBUM_CHARS).
BOOL kGetAlbumName(int index, char* name);
}
