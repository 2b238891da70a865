#pragma once

class Download;

// Stores a download's record, as the manager's save does (a whole-record replace of its row).
// A download calls it on its own thread after its link was probed and after a reset.
class DownloadSaver
{
public:
    virtual void saveDownload(Download* download) = 0;

protected:
    ~DownloadSaver() = default;
};
