/*
 * ztresult.h -- result codes shared by the engine libraries and plug-in modules.
 *
 * A result code is a signed 32-bit integer. Zero and positive codes are
 * success or information; a code with bit 31 set is a failure. Families of
 * failures carry their family in the upper bits (0x840000xx input and output,
 * 0x843000xx the platform layer of sollum, and so on).
 *
 * This header is plain C so that plug-in modules written in C can use it.
 */
#ifndef ZTRESULT_H
#define ZTRESULT_H

#include <stdint.h>

typedef int32_t ZTresult;

#define ZT_RESULT(x) ((ZTresult)(uint32_t)(x))

#define ZT_FAILED(code) ((ZTresult)(code) < 0)
#define ZT_SUCCEEDED(code) ((ZTresult)(code) >= 0)

/* Success and information */
#define ZTe_OK ZT_RESULT(0x00000000)
#define ZTe_FALSE ZT_RESULT(0x00000001)
#define ZTe_WARNING ZT_RESULT(0x00000002)
#define ZTe_INFO ZT_RESULT(0x00000001)
#define ZTe_LOG_DEBUG ZT_RESULT(0x06100001)
#define ZTe_HINT_NOCHOICE ZT_RESULT(0x06200001) /* text hint: no choice of this value, the number is used */
#define ZTe_HINT_NOTCHOICELIST ZT_RESULT(0x06200002) /* text hint: the table is not a choice list */

/* General failures */
#define ZTe_FAILED ZT_RESULT(0x80000000)
#define ZTe_NOTIMPL ZT_RESULT(0x80000001)
#define ZTe_OUTOFMEMORY ZT_RESULT(0x80000002)
#define ZTe_INVALIDARG ZT_RESULT(0x80000003)
#define ZTe_NOINTERFACE ZT_RESULT(0x80000004)
#define ZTe_ABORT ZT_RESULT(0x80000007)
#define ZTe_NOACCESS ZT_RESULT(0x80000009)
#define ZTe_OUTOFBOUNDS ZT_RESULT(0x80000015)
#define ZTe_NOTFOUND ZT_RESULT(0x80000017)
#define ZTe_STARTUP ZT_RESULT(0x80000018)
#define ZTe_DISABLED ZT_RESULT(0x80000019)
#define ZTe_CKPTOVERFLOW ZT_RESULT(0x8000001a)
#define ZTe_ALREADYEXISTS ZT_RESULT(0x8000001b)
#define ZTe_NOTAVAILABLE ZT_RESULT(0x8000001c)
#define ZTe_CRASH ZT_RESULT(0x8000001d)
#define ZTe_TRUNCATED ZT_RESULT(0x8000001e) /* a copy that did not fit */

/* Input and output (0x840000xx) */
#define ZTe_IO_ERROR ZT_RESULT(0x84000001)
#define ZTe_REF_BADID ZT_RESULT(0x84000016)
#define ZTe_REF_BADPTR ZT_RESULT(0x84000017)
#define ZTe_REF_DUPLICATE ZT_RESULT(0x84000018)
#define ZTe_IO_SHORTREAD ZT_RESULT(0x84000019)

/* Plug-in system (0x841000xx) */
#define ZTe_PLUGIN_LOAD ZT_RESULT(0x84100001) /* "Can't load plug-in" */

/* Platform layer of sollum (0x843000xx) */
#define ZTe_MT_FAIL ZT_RESULT(0x84300001)
#define ZTe_BADMODULE ZT_RESULT(0x84300002)

/* Outline fonts (0x845000xx) */
#define ZTe_FONT_BADFILE ZT_RESULT(0x84500001)    /* a font file or font id that cannot be used */
#define ZTe_FONT_BADGLYPH ZT_RESULT(0x84500002)   /* a glyph that cannot be built */
#define ZTe_FONT_BADSEGMENT ZT_RESULT(0x84500003) /* a broken segment header in a Type 1 file */

/* Commands (0x848000xx); the two 0x048000xx codes are information */
#define ZTe_CMD_SANDBOX_GLOBAL ZT_RESULT(0x04800001) /* the command has no sandbox interface */
#define ZTe_CMD_SANDBOXED ZT_RESULT(0x04800002)
#define ZTe_CMD_MISSING_ARGS ZT_RESULT(0x84800002)
#define ZTe_CMD_NOT_AVAILABLE ZT_RESULT(0x84800003)
#define ZTe_CMD_DISABLED ZT_RESULT(0x84800004)
#define ZTe_CMD_UNKNOWN_COMMAND ZT_RESULT(0x84800005)
#define ZTe_CMD_INVALID_ON_PROTO ZT_RESULT(0x84800006)
#define ZTe_CMD_DIFFERENT_TYPES ZT_RESULT(0x84800007)
#define ZTe_CMD_UNBALANCED_BRACES ZT_RESULT(0x84800008)
#define ZTe_CMD_BAD_DEFINITION ZT_RESULT(0x84800009)
#define ZTe_CMD_UNKNOWN_ARGUMENT ZT_RESULT(0x8480000a)
#define ZTe_CMD_TOO_MANY_ARGUMENTS ZT_RESULT(0x8480000b)
#define ZTe_CMD_ARGUMENT_ALREADY_SET ZT_RESULT(0x8480000c)
#define ZTe_CMD_ARGUMENT_NOT_QUERYABLE ZT_RESULT(0x8480000d)
#define ZTe_CMD_NO_QUERY_MARKED ZT_RESULT(0x8480000e)
#define ZTe_CMD_TOO_MANY_QUERIES_MARKED ZT_RESULT(0x8480000f)
#define ZTe_CMD_ILLEGAL_REFIRE_BEGIN ZT_RESULT(0x84800010)
#define ZTe_CMD_ILLEGAL_REFIRE_END ZT_RESULT(0x84800011)
#define ZTe_CMD_ALREADY_REFIRING ZT_RESULT(0x84800012)
#define ZTe_CMD_NOT_ALIASED ZT_RESULT(0x84800013)
#define ZTe_CMD_MISSING_VALUE ZT_RESULT(0x84800015)
#define ZTe_CMD_SANDBOX_NOT_COMPATIBLE ZT_RESULT(0x84800016)
#define ZTe_CMD_SANDBOX_ONLY ZT_RESULT(0x84800017)
#define ZTe_CMD_EXPECTED_OPENING_BRACE ZT_RESULT(0x84800018)
#define ZTe_CMD_VARIABLE_DATATYPES_SET ZT_RESULT(0x84800019)
#define ZTe_CMD_VARIABLE_DATATYPES_PENDING ZT_RESULT(0x8480001a)
#define ZTe_CMD_REQUIRES_USER_INTERACTION ZT_RESULT(0x8480001b)
#define ZTe_CMD_HAS_NO_ARGUMENTS ZT_RESULT(0x8480001c)
#define ZTe_CMD_QUERY_MISMATCHED_DATATYPES ZT_RESULT(0x8480001d)

/* User interface controls (0x850000xx) */
#define ZTeMSGDIALOG_EMPTY ZT_RESULT(0x8500003C)   /* the message text is empty */
#define ZTeMSGDIALOG_INVALID ZT_RESULT(0x8500003D) /* no message, headless, or no box */

/* File service (0x860000xx) */
#define ZTe_FILE_SKIPPED ZT_RESULT(0x86000001) /* a file skipped at the user's choice */

/* Scene graphs (0x851000xx) */
#define ZTe_GRAPH_CYCLE ZT_RESULT(0x85100001) /* the link would close a cycle */

/* Bootstrap (0x853000xx): a start function's failure is this base plus its code */
#define ZTe_BOOTSTRAP_BASE ZT_RESULT(0x85300000)

/* Scripts (0x856000xx) */
#define ZTe_SCRIPT_UNKNOWN ZT_RESULT(0x85600001) /* not a script of this interpreter */
#define ZTe_SCRIPT_ERROR ZT_RESULT(0x85600002)   /* the script has errors */

/* Queries (0x857000xx) */
#define ZTe_QUERY_UNKNOWN_ATTRIBUTE ZT_RESULT(0x85700002)
#define ZTe_QUERY_MISMATCHED_TYPE ZT_RESULT(0x85700003)
#define ZTe_QUERY_SELECT_FAILED ZT_RESULT(0x85700004)
#define ZTe_QUERY_NEED_SELECTION ZT_RESULT(0x85700005)
#define ZTe_QUERY_MISMATCHED_SELECTION ZT_RESULT(0x85700006)
#define ZTe_QUERY_NOT_APPLICABLE_TO_SELECTED ZT_RESULT(0x85700007)
#define ZTe_QUERY_ERROR ZT_RESULT(0x85700008)

/* Family bases of the other libraries; their codes are added with their code. */
#define ZTe_FAMILY_IO ZT_RESULT(0x84000000)
#define ZTe_FAMILY_VANTOR_PLATFORM ZT_RESULT(0x84400000)
#define ZTe_FAMILY_COMMAND ZT_RESULT(0x84800000)
#define ZTe_FAMILY_MESH ZT_RESULT(0x85200000)
#define ZTe_FAMILY_SCRIPT ZT_RESULT(0x85600000)
#define ZTe_FAMILY_QUERY ZT_RESULT(0x85700000)
#define ZTe_FAMILY_INPUTMAP ZT_RESULT(0x85900000)
#define ZTe_FAMILY_NETWORK ZT_RESULT(0x86300000)

#endif /* ZTRESULT_H */
