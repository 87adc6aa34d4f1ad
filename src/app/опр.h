#pragma once

#include "vcl/ExtCtrls.h"
#include "vcl/Forms.h"
#include "vcl/StdCtrls.h"

// The About window: name and version, the usage hints, the maker's logo and the customer's name,
// the last two being links.
class TForm6 : public vcl::TForm {
public:
  TForm6();

  vcl::TLabel* Label1 = nullptr;
  vcl::TLabel* Label2 = nullptr;
  vcl::TImage* Image1 = nullptr;  // the maker's logo
  vcl::TLabel* Label3 = nullptr;
  vcl::TLabel* Label4 = nullptr;  // the customer's name
  vcl::TImage* Image2 = nullptr;
  vcl::TImage* Image3 = nullptr;
  vcl::TLabel* Label5 = nullptr;
  vcl::TLabel* Label6 = nullptr;
  vcl::TLabel* Label7 = nullptr;
  vcl::TLabel* Label8 = nullptr;
  vcl::TImage* Image5 = nullptr;

  void Image1Click(vcl::TObject* Sender);
  void Label4Click(vcl::TObject* Sender);

protected:
  void Loaded() override;
};

extern TForm6* Form6;

// Under the reserved example domains: the program names no real maker's or customer's site.
inline constexpr char16_t MakerPageAddress[] = u"https://social.example/studio.mayak";
inline constexpr char16_t CustomerSiteAddress[] = u"https://firm.example/";
inline constexpr char16_t CustomerSiteName[] = u"firm.example";
