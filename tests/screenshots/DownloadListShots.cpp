// The download views: the table and the list, narrow and wide, and the context menu over them.
// Rows come from a fixed list, so running downloads show progress and speed without a server.
#include "ShotRegistry.h"

#include "DownloadList.h"
#include "DownloadMenu.h"
#include "DownloadTable.h"
#include "Manager.h"
#include "ScreenGrab.h"

namespace
{
const juce::Rectangle<int> narrow { 0, 0, 400, 600 };
const juce::Rectangle<int> wide { 0, 0, 1280, 720 };

DownloadSummary row(const juce::String& id, const juce::String& name, int status, juce::int64 length, juce::int64 done)
{
    DownloadSummary summary;
    summary.id = id;
    summary.destination = "/home/user/Downloads/" + name;
    summary.queueId = 1;
    summary.status = status;
    summary.length = length;
    summary.bytesDone = done;
    summary.paused = status == DownloadStatus::paused;
    summary.canResume = true;
    summary.maxDownloadRate = -1;
    return summary;
}

juce::Array<DownloadSummary> seededRows()
{
    auto running = row("running", "ubuntu-24.04-desktop-amd64.iso", DownloadStatus::downloading, 6114656256, 2431655765);
    running.downloadRate = 4.2 * 1024 * 1024;
    auto streaming = row("streaming", "conference-livestream.webm", DownloadStatus::downloading, -1, 73400320);
    streaming.downloadRate = 350 * 1024;
    streaming.canResume = false;
    auto notFound = row("notfound", "archive.zip", DownloadStatus::failed, -1, 0);
    notFound.error = DownloadInfo::httpError;
    notFound.httpErrorCode = 404;
    notFound.canResume = false;
    auto untrusted = row("untrusted", "setup-tools.tar.xz", DownloadStatus::failed, -1, 0);
    untrusted.error = DownloadInfo::httpError;
    untrusted.failureCause = FailureCause::certificateUntrusted;
    untrusted.canResume = false;
    auto diskFull = row("diskfull", "dataset-2024.tar.gz", DownloadStatus::failed, 21474836480, 8589934592);
    diskFull.error = DownloadInfo::insufficientDiskSpace;
    auto probing = row("probing", "README", DownloadStatus::waiting, -1, 0);
    probing.needsInfo = true;
    const auto longName = "a-very-long-file-name-that-a-server-chose-for-its-nightly-export-of-every-table-"
                          "in-the-database-2024-06-30T23-59-59.sql.gz";
    const auto bidi = juce::String::fromUTF8("invoice\xe2\x80\xae" "fdp.exe\tcopy\n2.exe");

    return { running,
             streaming,
             row("paused", "olvex-handbook.pdf", DownloadStatus::paused, 48000000, 12000000),
             row("finished", "photos-2023.zip", DownloadStatus::finished, 734003200, 734003200),
             notFound,
             untrusted,
             diskFull,
             row("waiting", "keynote.mp4", DownloadStatus::waiting, 900000000, 0),
             row("queuepaused", "nightly-build.dmg", DownloadStatus::queuePaused, 150000000, 30000000),
             row("scheduled", "backup.rar", DownloadStatus::scheduled, 52428800, 0),
             row("long", longName, DownloadStatus::paused, 1073741824, 536870912),
             row("bidi", bidi, DownloadStatus::paused, 2048, 0),
             probing };
}

void pump(int milliseconds)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil(milliseconds);
}

template <typename View>
std::unique_ptr<View> makeView(juce::Rectangle<int> bounds, const juce::StringArray& selected)
{
    auto view = std::make_unique<View>(*Manager::getInstance());
    view->setRowSource(seededRows);
    view->stopTimer();
    view->setBounds(bounds);
    view->setVisible(true);
    view->refresh();
    view->selectDownloads(selected);
    return view;
}

juce::Image snapshot(juce::Component& component)
{
    return component.createComponentSnapshot(component.getLocalBounds(), true, 1.0f);
}

// The view in a window of its own with its context menu open for the selection, as the screen
// shows it (the menu is a window of its own).
juce::Image withMenu(BaseDownloadList& view, juce::Component& viewComponent, juce::Point<int> at)
{
    viewComponent.addToDesktop(0);
    viewComponent.setTopLeftPosition(0, 0);
    // A menu closes at once while the program has no window in front.
    viewComponent.toFront(true);
    pump(300);

    const auto screenArea = viewComponent.getScreenBounds();
    const auto target = screenArea.getPosition() + at;
    DownloadMenu::toPopupMenu(DownloadMenu::build(view.takeMenuSelection()))
        .showMenuAsync(juce::PopupMenu::Options().withTargetScreenArea({ target.x, target.y, 1, 1 }));
    pump(700);

    const auto screen = ScreenGrab::wholeScreen();
    juce::PopupMenu::dismissAllActiveMenus();
    viewComponent.removeFromDesktop();
    pump(100);
    if (screen.isNull() || ! screen.getBounds().contains(screenArea))
        return {};
    return screen.getClippedImage(screenArea).createCopy();
}

const juce::StringArray twoSelected { "running", "notfound" };

const ShotRegistration tableNarrow { "download-table-narrow.png", [] { return snapshot(*makeView<DownloadTable>(narrow, twoSelected)); } };
const ShotRegistration tableWide { "download-table-wide.png", [] { return snapshot(*makeView<DownloadTable>(wide, twoSelected)); } };
const ShotRegistration listNarrow { "download-list-narrow.png", [] { return snapshot(*makeView<DownloadList>(narrow, twoSelected)); } };
const ShotRegistration listWide { "download-list-wide.png", [] { return snapshot(*makeView<DownloadList>(wide, twoSelected)); } };

const ShotRegistration menuNarrow { "download-menu-narrow.png", [] {
    auto view = makeView<DownloadList>(narrow, { "notfound" });
    return withMenu(*view, *view, { 40, 130 });
} };
const ShotRegistration menuWide { "download-menu-wide.png", [] {
    auto view = makeView<DownloadTable>(wide, { "notfound" });
    return withMenu(*view, *view, { 200, 130 });
} };
const ShotRegistration menuSeveralWide { "download-menu-several-wide.png", [] {
    auto view = makeView<DownloadTable>(wide, { "running", "paused", "finished" });
    return withMenu(*view, *view, { 200, 90 });
} };
}
