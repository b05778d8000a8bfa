// Scheme dispatch, the canned answers every handler reports with, built-in
// pages under "internal://resource/", and mail composition.
#pragma once
#include <cstddef>
#include <cstdint>

struct CrudRequest;
struct DocWriter;

int32_t crud_dispatch(CrudRequest* r);

int32_t crud_error_page(const char* message);
int32_t crud_status_page(int32_t status, const char* message);
// The argument is entity-escaped before it is put into the page.
int32_t crud_status_page_fmt(int32_t status, const char* title, const char* fmt, const char* arg);
int32_t crud_message_page(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
int32_t crud_redirect_page(const char* location);
int32_t crud_no_content();
int32_t crud_internal_page(int32_t status, const char* page, const char* message);
void crud_page_head(DocWriter* w, const char* title);
void crud_page_tail(DocWriter* w);

// The built-in page loader: the bytes of a built-in page or image, or null.
using CrudResourceLoader = const unsigned char* (*)(const char* name, size_t* length);
CrudResourceLoader crud_set_resource_loader(CrudResourceLoader loader);

// Handlers of the protocol clients. Until those are built they answer with
// a status 501 page saying so, never with a pretended success.
int32_t webcrud(CrudRequest* r);
int32_t popcrud(CrudRequest* r);
int32_t smtp_send(const char* user, const char* host, const char* subject, const char* body, CrudRequest* r);
// The handler that webcrud hands requests to once the protocol clients are
// in (tests install a fake one); null answers with the 501 page.
using CrudHandler = int32_t (*)(CrudRequest* r);
CrudHandler crud_set_web_handler(CrudHandler handler);
CrudHandler crud_set_pop_handler(CrudHandler handler);
using CrudMailSender = int32_t (*)(const char* user, const char* host, const char* subject, const char* body,
                                   CrudRequest* r);
CrudMailSender crud_set_mail_sender(CrudMailSender sender);

// Test support.
void DispatchTestReset();
