// The project list as the user sees it. A window over a project of 5,000 files, scrolled to its
// middle and its bottom, with rows selected, groups closed and opened above what shows, rows
// removed, files compiled and the window widened, shows at every step the pixels of the rows in
// sight drawn afresh as they stand, for the width of the list's bitmap, with the size columns
// moved to the view's right edge.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "ide/app/project/KzProjectView.h"
#include "ide/app/project/ProjectLines.h"
#include "ide/app/project/ProjectMessages.h"
#include "ide/app/project/SourceFileLine.h"
#include "ide/app/windows/ProjectWindow.h"
#include "platform/app/Locker.h"
#include "platform/display/Keys.h"
#include "platform/interface/Bitmap.h"
#include "tests/ide/app/project/ProjectFixtures.h"
#include "tests/ide/app/widgets/WidgetFixture.h"

using namespace project_fixtures;

namespace {

// 5,000 files in groups of a hundred, but for two small ones in the middle and a large last one.
constexpr int32_t kGroups = 50;
constexpr int32_t kFilesEach = 100;
constexpr int32_t kSmallGroup = 27;
constexpr int32_t kSmallFiles = 4;
// The width that every row is drawn for before the size columns move to the view's edge.
constexpr float kRowsWidth = 500;

class ProjectDrawingTest : public WidgetFixture {
 protected:
  ProjectDrawingTest() {
    FixtureProject project;
    int32_t n = 0;
    for (int32_t g = 0; g < kGroups; ++g) {
      FixtureGroup group;
      group.name = "Group " + std::to_string(g + 1);
      group.expanded = g != 2 && g != kSmallGroup;
      group.codeSize = g * 1000;
      const bool small = g == kSmallGroup || g == kSmallGroup + 1;
      const int32_t files = small              ? kSmallFiles
                            : g == kGroups - 1 ? kFilesEach + 2 * (kFilesEach - kSmallFiles)
                                               : kFilesEach;
      for (int32_t i = 0; i < files; ++i, ++n) {
        char name[32];
        std::snprintf(name, sizeof name, "file%04d.%s", n, n % 7 == 3 ? "h" : "c");
        FixtureFile file;
        file.name = name;
        file.codeSize = n % 5 == 0 ? -1 : n * 37 % 90000;
        file.dataSize = n * 13 % 4000;
        group.files.push_back(file);
      }
      project.groups.push_back(group);
    }
    entry_ref ref;
    EXPECT_EQ(get_ref_for_path(folder_.File("Long.proj", ProjectV3(project)).c_str(), &ref), QO_OK);
    window_ = projectWindow_ = new KzProjectWindow(&ref, false);
    projectWindow_->Show();
    driver_.Locked(projectWindow_, [&] { projectWindow_->ResizeTo(340, 480); });
    driver_.Settle();
  }

  ~ProjectDrawingTest() override {
    driver_.Settle();
    const std::string title = projectWindow_->Title();
    projectWindow_->Lock();
    projectWindow_->Quit();
    driver_.WaitFor("the project window to close",
                    [&] { return driver_.FindWindow(title) == nullptr; });
  }

  KzProjectView* View() { return projectWindow_->ProjectView(); }

  int32_t GroupRow(int32_t group) {
    return View()->Items()->IndexOf(View()->Groups().ItemAt(group));
  }

  // A click on the triangle of a group's row, as the list's click handling passes it on.
  void ClickTriangle(int32_t group) {
    const int32_t row = GroupRow(group);
    View()->ClickItem(QoPoint(4, View()->RowTop(row) + 5), row, 0, QO_PRIMARY_MOUSE_BUTTON);
  }

  void ScrollTo(float top) {
    KzProjectView* view = View();
    view->ScrollByClamped(0, top - view->Bounds().top);
    view->UpdateScrollBar();
  }

  // The width that the rows' columns are laid out for now.
  static float ColumnsWidth() {
    const float dataRight = ProjectLine_Layout().dataRight;
    SetProjectColumns(0);
    const float margin = -ProjectLine_Layout().dataRight;
    SetProjectColumns(dataRight + margin);
    return dataRight + margin;
  }

  // What the view shows where every row in sight is drawn afresh, as it stands, for the width
  // of the whole list's bitmap, and the size columns are moved to the view's right edge; the
  // window locked. Below the rows the view shows its own colour.
  std::vector<rgb_color> RowsAsShown(QoRect* area) {
    KzProjectView* view = View();
    const QoRect bounds = view->Bounds();
    *area = bounds;
    const float height = view->TotalHeight();
    QoBitmap rows(QoRect(0, 0, kRowsWidth, bounds.Height()), QO_RGB_32_BIT, true);
    KzProjectView twin(rows.Bounds(), "", true);
    rows.Lock();
    rows.AddChild(&twin);
    twin.FillRect(rows.Bounds(), QO_SOLID_LOW);
    const float width = ColumnsWidth();
    SetProjectColumns(kRowsWidth);
    const int32_t last = view->RowAt(bounds.bottom);
    for (int32_t row = view->RowAt(bounds.top); row <= last && row < view->CountRows(); ++row) {
      QoRect frame = view->RowFrame(row).OffsetByCopy(0, -bounds.top);
      frame.left = 0;
      frame.right = kRowsWidth;
      const rgb_color low = twin.LowColor();
      if (view->IsRowSelected(row)) twin.SetLowColor(HiliteColor());
      twin.FillRect(frame, QO_SOLID_LOW);
      static_cast<KzProjectLine*>(view->ItemAtRow(row))->Draw(frame, frame, &twin);
      twin.SetLowColor(low);
    }
    SetProjectColumns(width);
    twin.Sync();
    const uint8_t* bits = rows.Bits();
    const int32_t bytesPerRow = rows.BytesPerRow();
    rows.RemoveChild(&twin);
    rows.Unlock();

    const float codeLeft = ProjectLine_Layout().nameRight;
    std::vector<rgb_color> pixels;
    for (float y = bounds.top; y <= bounds.bottom; ++y) {
      for (float x = bounds.left; x <= bounds.right; ++x) {
        const int32_t from = int32_t(x < codeLeft ? x : x + kRowsWidth - bounds.right);
        const uint8_t* bgr = bits + int32_t(y - bounds.top) * bytesPerRow + 4 * from;
        pixels.push_back(y < height ? rgb_color{bgr[2], bgr[1], bgr[0], 255} : view->ViewColor());
      }
    }
    return pixels;
  }

  // Where the screen differs from the whole list: none, or the first few places, in the list's
  // own coordinates.
  std::string Differences(const std::string& step) {
    QoRect area;
    QoPoint origin;
    const std::vector<rgb_color> expected = driver_.Locked(projectWindow_, [&] {
      origin = View()->ConvertToScreen(View()->Bounds().LeftTop());
      return RowsAsShown(&area);
    });
    Screenshot(step);
    std::string found;
    int32_t count = 0;
    size_t at = 0;
    for (float y = area.top; y <= area.bottom; ++y) {
      for (float x = area.left; x <= area.right; ++x, ++at) {
        const rgb_color shown = driver_.PixelAt(origin + QoPoint(x - area.left, y - area.top));
        if (shown == expected[at]) continue;
        if (++count <= 5)
          found += " (" + std::to_string(int(x)) + "," + std::to_string(int(y)) + ")";
      }
    }
    return count == 0 ? "" : step + ": " + std::to_string(count) + " pixels differ, at" + found;
  }

  // A picture to look at, when PROJECT_WINDOW_SHOTS names a folder for it.
  void Screenshot(const std::string& step) {
    const char* folder = std::getenv("PROJECT_WINDOW_SHOTS");
    if (!folder) return;
    std::string name = step;
    for (char& c : name) c = c == ' ' ? '-' : c;
    driver_.SaveScreen(projectWindow_->Frame().InsetByCopy(-2, -24),
                       std::string(folder) + "/long-" + name + ".ppm");
  }

  TempFolder folder_;
  KzProjectWindow* projectWindow_ = nullptr;
};

TEST_F(ProjectDrawingTest, EveryStepShowsTheWholeListsPixels) {
  struct Step {
    const char* what;
    std::function<void()> act;
  };
  const Step steps[] = {
      {"at the top", [] {}},
      {"scrolled to the middle",
       [&] {
         const int32_t top = GroupRow(25) + 90;
         ScrollTo(View()->RowTop(top));
         View()->SelectRange(top + 3, top + 7, false, true);
         View()->SelectRow(GroupRow(26), true, true);
       }},
      {"groups above closed and opened",
       [&] {
         for (int32_t group : {5, 6}) {
           View()->SelectRow(GroupRow(group), false, true);
           View()->ExpandOrCollapseGroup(kCollapseGroupMessage);
         }
         View()->SelectRow(GroupRow(2), false, true);
         View()->ExpandOrCollapseGroup(kExpandGroupMessage);
         const int32_t top = View()->RowAt(View()->Bounds().top);
         View()->SelectRange(top + 5, top + 7, false, true);
       }},
      {"scrolled a little", [&] { ScrollTo(View()->RowTop(GroupRow(kSmallGroup) - 3) + 5); }},
      {"a small group opened where it shows", [&] { ClickTriangle(kSmallGroup); }},
      {"scrolled down a page", [&] { ScrollTo(View()->Bounds().bottom); }},
      {"groups closed above what shows",
       [&] {
         ClickTriangle(kSmallGroup + 1);
         ClickTriangle(kSmallGroup + 2);
       }},
      {"scrolled up a page", [&] { ScrollTo(View()->Bounds().top - View()->Bounds().Height()); }},
      {"scrolled to the bottom",
       [&] {
         ScrollTo(View()->TotalHeight());
         View()->SelectRange(View()->CountRows() - 6, View()->CountRows() - 3, false, true);
       }},
      {"rows removed where they show", [&] { View()->RemoveSelectedItems(); }},
      {"compiled files where they show and out of sight",
       [&] {
         const int32_t shown = View()->RowAt(View()->Bounds().top) + 2;
         for (int32_t row : {shown, 10}) {
           auto* line =
               dynamic_cast<KzSourceFileLine*>(static_cast<KzProjectLine*>(View()->ItemAtRow(row)));
           ASSERT_NE(line, nullptr) << "row " << row;
           line->compiling = row == shown;
           {
             QoAutolock held(View()->FileListLock());
             line->codeSize = 123456;
             line->dataSize = 7;
           }
           View()->InvalidateSizes(row, true);
         }
       }},
      {"widened",
       [&] {
         projectWindow_->ResizeBy(140, 0);
         View()->SelectRow(View()->CountRows() - 2, true, true);
       }},
      // The band lies around the list's end; these groups lie far above it.
      {"a group closed far above the band", [&] { ClickTriangle(1); }},
      {"the group opened again", [&] { ClickTriangle(1); }},
      {"dragged up a few rows at a time",
       [&] {
         for (int32_t step = 0; step < 60; ++step) {
           View()->ScrollByClamped(0, -13);
           View()->UpdateScrollBar();
           projectWindow_->UpdateIfNeeded();
         }
       }},
      {"made taller than the band", [&] { projectWindow_->ResizeTo(480, 1000); }},
      {"the tall window scrolled to the middle",
       [&] { ScrollTo(View()->RowTop(GroupRow(kGroups / 2))); }},
      {"back at the top", [&] { ScrollTo(0); }},
  };
  for (const Step& step : steps) {
    driver_.Locked(projectWindow_, step.act);
    driver_.Settle();
    EXPECT_EQ(Differences(step.what), "");
  }
  EXPECT_TRUE(driver_.Locked(projectWindow_, [&] { return ProjectIsInStep(*View()); }));
}

}  // namespace
