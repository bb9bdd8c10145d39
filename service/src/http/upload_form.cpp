/*
 * Turns an upload route's stored request body into a checked form. require_form must run first: it
 * needs the upload, reads its multipart boundary, opens the body file and parses it; the other
 * helpers then pull the file part or single fields out of the result. Every client mistake becomes
 * ApiError(400) with a message for the user.
 */
#include "http/upload_form.hpp"

#include <charconv>
#include <fstream>

#include "api_error.hpp"

namespace quoril {

FormData require_form(const ApiCall& call, std::string_view file_field) {
  if (!call.upload) {
    throw ApiError(400, "请以表单方式上传文件");
  }
  auto boundary = form_boundary(call.upload->content_type);
  if (!boundary) {
    throw ApiError(400, "请求必须是 multipart/form-data 表单");
  }
  // Failing to open the body the service itself stored is a server fault, so it throws a plain
  // runtime_error instead of a 400.
  std::ifstream in(call.upload->file, std::ios::binary);
  if (!in) {
    throw std::runtime_error("cannot open the stored request body");
  }
  auto result = parse_form(in, *boundary, file_field);
  if (!result.form) {
    throw ApiError(400, result.error);
  }
  return std::move(*result.form);
}

const FormFile& require_form_file(const FormData& form) {
  if (!form.file) {
    throw ApiError(400, "请选择要上传的文件");
  }
  return *form.file;
}

// A field present but empty counts as missing.
const std::string& require_form_text(const FormData& form, const char* name) {
  auto found = form.fields.find(name);
  if (found == form.fields.end() || found->second.empty()) {
    throw ApiError(400, std::string("缺少字段 ") + name);
  }
  return found->second;
}

std::int64_t require_form_int(const FormData& form, const char* name, std::int64_t min,
                              std::int64_t max) {
  const auto& text = require_form_text(form, name);
  std::int64_t value = 0;
  // The whole text must parse: "12a", " 7" and "+7" fail, "-3" parses; with min 1 and max 10, "7"
  // gives 7 and "11" fails.
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || value < min || value > max) {
    throw ApiError(400, std::string("字段 ") + name + " 必须是 " + std::to_string(min) + " 到 " +
                            std::to_string(max) + " 之间的整数");
  }
  return value;
}

}  // namespace quoril
