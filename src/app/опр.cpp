#include "опр.h"

#include "vcl/Shell.h"
#include "vcl/SysUtils.h"

using namespace vcl;

TForm6* Form6 = nullptr;

TForm6::TForm6() : TForm(u"TFORM6") {
  Field(u"Label1", Label1);
  Field(u"Label2", Label2);
  Field(u"Image1", Image1);
  Field(u"Label3", Label3);
  Field(u"Label4", Label4);
  Field(u"Image2", Image2);
  Field(u"Image3", Image3);
  Field(u"Label5", Label5);
  Field(u"Label6", Label6);
  Field(u"Label7", Label7);
  Field(u"Label8", Label8);
  Field(u"Image5", Image5);
  Handler(u"Image1Click", TNotifyEvent([this](TObject* s) { Image1Click(s); }));
  Handler(u"Label4Click", TNotifyEvent([this](TObject* s) { Label4Click(s); }));
}

// The description cannot name a constant: the customer's name comes from the one its link uses.
void TForm6::Loaded() {
  TForm::Loaded();
  Label4->SetCaption(CustomerSiteName);
}

// The browser opens the page on its own; when there is none, the shell's answer changes nothing.
void TForm6::Image1Click(TObject*) { ShellOpen(Application->Handle(), MakerPageAddress); }

void TForm6::Label4Click(TObject*) { ShellOpen(Application->Handle(), CustomerSiteAddress); }
