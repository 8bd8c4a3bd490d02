#include "mainframe/StartupWork.h"

#include <utility>

void CStartupWork::Add(std::function<void()> job, Clock::time_point now) {
  if (!job) return;
  if (m_jobs.empty()) m_since = now;
  m_jobs.push_back(std::move(job));
}

void CStartupWork::OnShownFolderProgress(bool allDone) {
  if (allDone) RunAll();
}

void CStartupWork::OnTick(Clock::time_point now) {
  if (!m_jobs.empty() && now - m_since >= m_limit) RunAll();
}

void CStartupWork::RunAll() {
  // A job may keep another (or pump messages that report again): the list
  // is taken first, so each runs once.
  std::vector<std::function<void()>> jobs = std::move(m_jobs);
  m_jobs.clear();
  for (auto& job : jobs) job();
}
