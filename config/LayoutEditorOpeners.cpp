/*
 * Gives the custom layout editor three function pointers that open the caption editor, the QR-code
 * dialog and the template browser as modal dialogs. Each opener copies the caller's values into a
 * new dialog and runs it. Results go back only when the dialog ends with OK. The caption opener
 * also exposes the running caption dialog through a link object, but only while its modal loop
 * runs.
 */
#include "config/LayoutEditorOpeners.h"

#include "config/EditCaptionDlg.h"
#include "config/TemplateBrowserDlg.h"
#include "printlayout/PhotoboothCustomLayoutDlg.h"
#include "sharing/QRCodeEditDlg.h"

namespace {

// Forwards each interface call to the live caption dialog's members. It holds a reference, so it
// must not outlive that dialog.
class CaptionEditorLink : public LayoutCaptionEditorLink {
 public:
  explicit CaptionEditorLink(CEditCaptionDlg& dialog) : m_dialog(dialog) {}
  int ShownCaption() const override { return m_dialog.m_nCurrentCaption; }
  PhotoboothCaption& EditedCaption() override { return m_dialog.m_caption; }
  bool MoveToCenterRequested() const override { return m_dialog.m_bMoveToCenter != FALSE; }
  void ClearMoveToCenter() override { m_dialog.m_bMoveToCenter = FALSE; }
  void RefreshControls() override { m_dialog.RefreshControls(); }

 private:
  CEditCaptionDlg& m_dialog;
};

INT_PTR EditCaptions(CWnd* parent, LayoutCaptionEditRequest& request) {
  CEditCaptionDlg dialog(parent);
  dialog.m_nPageWidth = request.pageWidth;
  dialog.m_nPageHeight = request.pageHeight;
  dialog.m_nDpiX = request.dpiX;
  dialog.m_nDpiY = request.dpiY;
  dialog.m_nCurrentCaption = request.firstCaption;
  for (int i = 0; i < kLayoutCaptionCount; ++i) dialog.m_captions[i] = request.captions[i];
  CaptionEditorLink link(dialog);
  // The link is a stack local, so request.open points at it only during DoModal. It is reset to
  // null afterwards so the request never keeps a pointer to the destroyed link.
  request.open = &link;
  const INT_PTR result = dialog.DoModal();
  request.open = nullptr;
  if (result == IDOK)
    for (int i = 0; i < kLayoutCaptionCount; ++i) request.captions[i] = dialog.m_captions[i];
  return result;
}

INT_PTR EditQRCode(CWnd* parent, CString& text, int& level) {
  CQRCodeEditDlg dialog(parent);
  dialog.m_text = text;
  dialog.m_level = level;
  const INT_PTR result = dialog.DoModal();
  if (result == IDOK) {
    text = dialog.m_text;
    level = dialog.m_level;
  }
  return result;
}

// A cancelled browse returns an empty CString, not the folder.
CString BrowseTemplates(CWnd* parent, const CString& folder) {
  CTemplateBrowserDlg dialog(parent);
  dialog.m_strTemplateFolder = folder;
  return dialog.DoModal() == IDOK ? dialog.m_strResultPath : CString();
}

}  // namespace

void ConnectLayoutEditorDialogs(CPhotoboothCustomLayoutDlg& editor) {
  editor.m_childDialogs.editCaptions = EditCaptions;
  editor.m_childDialogs.editQRCode = EditQRCode;
  editor.m_childDialogs.browseTemplates = BrowseTemplates;
}
