#pragma once
// The file system's questions to the user (a delete to confirm, a folder the
// album watches already) as message boxes over the main window. A box only
// ever runs on the user-interface thread: a worker's question is handed over
// there and the worker waits for the answer.

class CVfsManager;

void InstallVfsQuestions(CVfsManager& vfs);
