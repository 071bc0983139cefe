// The task table: one row per (chain, sub-task), read once at start-up from the built-in resource
// "task_cfg" (a JSON array whose rows carry their award as a JSON text inside a string). Read-only
// afterwards. Main thread only.
#pragma once

#include <map>
#include <string>

namespace tintaro {

class Resources;

struct TaskCfgItem {
  int task_chain_id = 0;
  int task_sub_id = 0;
  std::string icon;         // sprite name under "Sprites/"
  std::string desc;         // shown verbatim
  std::string task_target;  // carried with the row; nothing reads it
  int target_amount = 0;
  std::string award;       // a JSON object text: "gold" and "hint" are read
  std::string open_chain;  // "" or pairs "chain|sub" joined by ",", e.g. "2|1,3|1"
};

class TaskCfg {
 public:
  static constexpr const char* kResourceName = "task_cfg";

  explicit TaskCfg(Resources* resources) : resources_(resources) {}

  // Replaces the table with the rows of "task_cfg". A row that repeats a (chain, sub-task) pair is
  // refused with an error naming the pair; the first one is kept. False (and an empty table) when
  // the resource is missing or not a JSON array.
  bool LoadCfg();
  // The same from a text holding the JSON array.
  bool LoadCfgText(const std::string& text);

  // The row, or null when the chain or the sub-task in it is not configured.
  const TaskCfgItem* GetCfgItem(int chainId, int taskSubId) const;
  const std::map<int, std::map<int, TaskCfgItem>>& Cfg() const { return m_cfg; }

 private:
  Resources* resources_;
  std::map<int, std::map<int, TaskCfgItem>> m_cfg;
};

}  // namespace tintaro
