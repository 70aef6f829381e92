// The "EDID Summary" window: what the image holds, each block's checksum
// verdict and the findings of the checks, beside the editor. It never owns
// the image; it reads it on every refresh.
#pragma once

#include <memory>

class CEdidData;
class QWidget;

class CEdidSummaryWnd {
 public:
  CEdidSummaryWnd(CEdidData& image, QWidget* pParent);
  ~CEdidSummaryWnd();
  CEdidSummaryWnd(const CEdidSummaryWnd&) = delete;
  CEdidSummaryWnd& operator=(const CEdidSummaryWnd&) = delete;

  // Shows the window (modeless) with the image as it is now.
  void Show();
  // Reads the image again; does nothing while the window is closed.
  void Refresh();
  QWidget* Widget() const;

  // "Fix Checksums": byte 127 of every block present, nothing else.
  void FixChecksums();
  // "Compare with File...": the chooser, then the byte list.
  void CompareWithFile();
  // "Apply": the fields changed since the last refresh, the preferred mode
  // and the audio and extension choices go into the image with its checksums
  // fixed; a change that cannot be made is shown and nothing changes.
  void Apply();

 private:
  struct Parts;
  std::unique_ptr<Parts> m_p;
};
