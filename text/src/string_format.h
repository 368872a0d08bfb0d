// Numbers, "%(n)" formatting and tokens on string objects (internal). The string
// object's IStringFormat operations and IString::tokenize forward to these.
#pragma once

#include "quorix/istring.h"

namespace Quorix {

tresult stringGetFloat(const IString& string, double& value);
tresult stringGetInt(const IString& string, int64& value);
tresult stringGetHex(const IString& string, int64& value);
int32 stringScanFormat(const IString& string, IString* format, Variant* values, int32 count);
tresult stringAppendInt(IString& string, int64 value, int32 minDigits);
tresult stringAppendHex(IString& string, int64 value, int32 minDigits);
tresult stringAppendFloat(IString& string, double value, int32 decimals);
tresult stringAppendFormat(IString& string, IString* format, const Variant* arguments, int32 count);

// A tokenizer over the string's text; null when there is nothing to split or no delimiters.
IStringTokenizer* stringTokenize(const IString& string, IString* delimiters, int32 flags);

}  // namespace Quorix
