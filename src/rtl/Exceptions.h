#pragma once

#include <exception>
#include <functional>
#include <memory>
#include <string>

namespace rtl {

// Root of every error the program raises. The message is what the error box shows; an error may
// wrap the one that caused it, and the box then shows the innermost non-empty message.
class Exception : public std::exception {
public:
  explicit Exception(std::u16string message, std::shared_ptr<const Exception> inner = nullptr);

  const std::u16string& Message() const noexcept { return message_; }
  const Exception* InnerException() const noexcept { return inner_.get(); }
  // Class name as the run-time library's last-chance box names it ("EConvertError").
  virtual const char* ClassName() const noexcept { return "Exception"; }
  const char* what() const noexcept override;

private:
  std::u16string message_;
  std::shared_ptr<const Exception> inner_;
  std::string what_;
};

#define KDL_EXCEPTION_CLASS(Name, Base)                               \
  class Name : public Base {                                          \
  public:                                                             \
    using Base::Base;                                                 \
    const char* ClassName() const noexcept override { return #Name; } \
  };

KDL_EXCEPTION_CLASS(EConvertError, Exception)
KDL_EXCEPTION_CLASS(EOutOfResources, Exception)
KDL_EXCEPTION_CLASS(EInvalidOperation, Exception)
KDL_EXCEPTION_CLASS(EStreamError, Exception)
KDL_EXCEPTION_CLASS(EFCreateError, EStreamError)
KDL_EXCEPTION_CLASS(EWriteError, EStreamError)
KDL_EXCEPTION_CLASS(EInvalidGraphic, Exception)
KDL_EXCEPTION_CLASS(EParserError, Exception)
KDL_EXCEPTION_CLASS(EResNotFound, Exception)
KDL_EXCEPTION_CLASS(EOutOfMemory, Exception)

#undef KDL_EXCEPTION_CLASS

// The class library's own messages, word for word.
namespace messages {
inline constexpr char16_t InvalidInteger[] = u"''%s'' is not a valid integer value";
inline constexpr char16_t OutOfResources[] = u"Out of system resources";
inline constexpr char16_t NoTimers[] = u"Not enough timers available";
inline constexpr char16_t CanvasNoDrawing[] = u"Canvas does not allow drawing";
inline constexpr char16_t FCreateError[] = u"Cannot create file \"%s\". %s";
inline constexpr char16_t WriteError[] = u"Stream write error";
inline constexpr char16_t CannotRemoveNotifyIcon[] = u"Cannot remove shell notification icon";
}  // namespace messages

// Makes, once, the EOutOfMemory that HandleCurrentException hands on for a std::bad_alloc, so that
// telling of a want of memory needs none. Raises std::bad_alloc when it cannot be made.
void PrepareOutOfMemory();

// Called while an exception is being handled (inside a catch block): hands `handle` that exception
// as one of ours. Ours as they are; std::bad_alloc as EOutOfMemory "Out of memory" (the one that
// PrepareOutOfMemory made, when it has run); any other
// standard exception with its what() as the message, named after its C++ type
// ("std::out_of_range"); anything else as "Unknown error", named after its type where the run-time
// library knows it ("int"), else "Exception".
void HandleCurrentException(const std::function<void(const Exception&)>& handle);

// Replaces each "%s" of `pattern`, left to right, by the next argument; "%%" writes "%".
std::u16string Format(std::u16string_view pattern, std::initializer_list<std::u16string_view> args);

// The text the error box shows for an exception: the innermost non-empty message of the chain,
// with "." appended when it is not empty and its last code unit sorts after ".".
std::u16string ErrorBoxText(const Exception& e);
std::u16string WithClosingPeriod(std::u16string text);

}  // namespace rtl
