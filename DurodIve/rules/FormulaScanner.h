// The scanner of the formula language: a reentrant, table-driven longest-match
// automaton generated from FormulaScanner.l. Every evaluation creates its own
// scanner state over a private copy of its text, so an evaluation can start a
// nested one while its own scanner is suspended.
//
// Token codes are those of the grammar (FormulaGrammar.hpp): NUMBER 258 to
// UNARY 270, 0 at the end of the text, and any other single byte as its value
// taken as a signed 8-bit number.
#pragma once

#include <cstddef>

struct FormulaState;
struct FormulaValue;

#ifndef YY_TYPEDEF_YY_SCANNER_T
#define YY_TYPEDEF_YY_SCANNER_T
typedef void* yyscan_t;
#endif

#ifndef YY_TYPEDEF_YY_BUFFER_STATE
#define YY_TYPEDEF_YY_BUFFER_STATE
typedef struct yy_buffer_state* YY_BUFFER_STATE;
#endif

// A new, zeroed scanner state, bound to the formula state when one is given
// (the "?" token sets its text mode). 0 on success; 1 on failure with errno
// EINVAL (no place for the result) or ENOMEM.
int FormulaScannerCreate(yyscan_t* scanner, FormulaState* state = nullptr);

// Frees every buffer left on the state's stack, the stack and the state.
int FormulaScannerDestroy(yyscan_t scanner);

// Scans the next token, fills its fields of the value and answers its code;
// 0 at the end of the text and on every later call.
int FormulaNextToken(FormulaValue* value, yyscan_t scanner);

// A buffer over a copy of the bytes followed by two NUL bytes, made current.
YY_BUFFER_STATE yy_scan_bytes(const char* bytes, int length, yyscan_t scanner);

// Deletes a buffer and, when it owns it, its storage.
void yy_delete_buffer(YY_BUFFER_STATE buffer, yyscan_t scanner);
