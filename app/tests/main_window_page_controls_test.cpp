// The correction window's file controls: each of the browser's page buttons and the Go menu's
// steps moves to its own photograph, from the middle of the list and at its ends.
#include "MainWindow.h"
#include "MainWindowForm.h"

#include "LoaderTestHelpers.h"
#include "MainWindowTestHelpers.h"
#include "OpenFileBrowserWidget.h"
#include "OpenFileManager.h"

#include <functional>

#include <gtest/gtest.h>

using namespace loadertest;

namespace {

using PageControls = StandaloneWindowTest;

}  // namespace

// One window serves a whole table of moves: each row puts the file manager on a start index, uses
// one control and waits for the index it should reach. Browser rows emit the widget's signals
// directly and menu rows trigger the actions, so the window's own connections are what is tested.
TEST_F(PageControls, EachControlMovesToItsPhotograph)
{
    // With four files and a page size of 1, a page step is an index step, and the wraps are 3 to 0
    // and 0 to 3.
    const QStringList files{photo("rocket.jpg"), photo("chelsea.png"), photo("coffee.png"), photo("astronaut.png")};
    MainWindow w(nullptr, nullptr, standaloneOptions(files));
    ASSERT_TRUE(settled(w));
    OpenFileManager* manager = w.fileManager();
    ASSERT_EQ(manager->images().size(), 4);
    ASSERT_EQ(manager->pageSize(), 1);
    OpenFileBrowserWidget* browser = w.form()->openFileBrowser;
    Ui_MainWindow* ui = w.form();
    struct Case {
        const char* control;
        std::function<void()> use;
        int from, to;
    };
    // No row ends where it starts, so a dead control fails. First image starts at 2, where a mere
    // step back would give 1.
    const Case cases[] = {
        {"browser's next page", [&] { emit browser->requestNextPage(); }, 1, 2},
        {"browser's previous page", [&] { emit browser->requestPreviousPage(); }, 2, 1},
        {"browser's next page at the end", [&] { emit browser->requestNextPage(); }, 3, 0},
        {"browser's previous page at the start", [&] { emit browser->requestPreviousPage(); }, 0, 3},
        {"browser's choice", [&] { emit browser->requestSetCurrentFileIndex(2); }, 0, 2},
        {"next page", [&] { ui->actionNextPage->trigger(); }, 1, 2},
        {"previous page", [&] { ui->actionPreviousPage->trigger(); }, 2, 1},
        {"first image", [&] { ui->actionFirstImage->trigger(); }, 2, 0},
        {"last image", [&] { ui->actionLastImage->trigger(); }, 1, 3},
    };
    // Setting the start index afresh keeps a failed row from upsetting the next.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.control);
        manager->setCurrentFileIndex(c.from);
        ASSERT_EQ(manager->currentFileIndex(), c.from);
        c.use();
        EXPECT_TRUE(waitFor([&] { return manager->currentFileIndex() == c.to; }))
            << "at " << manager->currentFileIndex() << " instead of " << c.to;
    }
    // The loop waits only for the index, so the last page may still be loading before the window
    // is destroyed.
    ASSERT_TRUE(settled(w));
}
