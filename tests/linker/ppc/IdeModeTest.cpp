// Under the IDE, the linker's messages and its outcome go through a port.
#include <gtest/gtest.h>
#include <unistd.h>

#include "platform/kernel/Image.h"
#include "platform/kernel/Port.h"

TEST(LinkerIdeMode, SendsAnErrorAndTheOutcome) {
  constexpr int32_t kText = 3, kDone = 4;
  constexpr size_t kWarningFlag = 315, kTextOffset = 316, kSucceededFlag = 4;
  const port_id fromTool = create_port(4, "from"), toTool = create_port(4, "to");
  const std::string ports = std::to_string(fromTool) + "," + std::to_string(toTool);

  // The linker's own file is an input that gives no objects.
  const char* arguments[] = {LINKER_PATH, "-vorrel", ports.c_str(), "-o", "/dev/null", LINKER_PATH};
  const thread_id tool = load_image(std::size(arguments), arguments, environ);
  ASSERT_EQ(resume_thread(tool), QO_OK);

  char record[2364] = {};
  int32_t code = 0;
  read_port(fromTool, &code, record, sizeof record);
  EXPECT_EQ(code, kText);
  EXPECT_FALSE(record[kWarningFlag]);
  EXPECT_STREQ(record + kTextOffset, "undefined '_init_routine_' (descriptor)");
  read_port(fromTool, &code, record, sizeof record);
  EXPECT_EQ(code, kDone);
  EXPECT_FALSE(record[kSucceededFlag]);

  status_t status = 0;
  wait_for_thread(tool, &status);
  EXPECT_EQ(status, 1);
  delete_port(fromTool);
  delete_port(toTool);
}
