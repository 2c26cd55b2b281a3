// Ovra — reading XML that comes from outside: patch and bank files, host state.
// SPDX-License-Identifier: GPL-3.0-or-later
#include "OutsideXml.h"

#include <expat.h>

#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

namespace Ovra
{

namespace
{
    /** Builds the element tree from expat's events. Children wait in their parent's frame until
        its end tag and are then put in front one by one, since JUCE's append walks the whole
        child list each time. */
    class TreeBuilder
    {
    public:
        explicit TreeBuilder (XML_Parser p) : parser (p)
        {
            XML_SetUserData (parser, this);
            XML_SetElementHandler (parser, startElement, endElement);
            XML_SetStartDoctypeDeclHandler (parser, startDoctype);
        }

        bool failed = false;
        std::unique_ptr<juce::XmlElement> root;

    private:
        struct Name
        {
            juce::String text;
            juce::Identifier id;
        };

        struct Frame
        {
            juce::XmlElement* element;
            std::vector<std::unique_ptr<juce::XmlElement>> children;
        };

        XML_Parser parser;
        std::vector<Frame> open;
        int elements = 0;
        std::unordered_map<std::string, Name> names;

        void fail()
        {
            failed = true;
            XML_StopParser (parser, XML_FALSE);
        }

        /** The interned form of a name; null once the document uses too many, or a name JUCE
            would not take. */
        const Name* name (const XML_Char* utf8)
        {
            if (const auto known = names.find (utf8); known != names.end())
                return &known->second;

            const juce::String text (juce::CharPointer_UTF8 { utf8 });
            if (names.size() >= (size_t) maxXmlNames || ! juce::XmlElement::isValidXmlName (text))
                return nullptr;

            return &names.emplace (utf8, Name { text, juce::Identifier (text) }).first->second;
        }

        void start (const XML_Char* tag, const XML_Char** attributes)
        {
            const auto* tagName = name (tag);
            if (failed || tagName == nullptr || open.size() >= (size_t) maxXmlDepth || ++elements > maxXmlElements)
                return fail();

            auto element = std::make_unique<juce::XmlElement> (tagName->text);

            // expat has refused the document if a name repeats within an element.
            for (auto** a = attributes; *a != nullptr; a += 2)
            {
                const auto* attributeName = name (a[0]);
                if (attributeName == nullptr)
                    return fail();
                element->setAttribute (attributeName->id, juce::String (juce::CharPointer_UTF8 { a[1] }));
            }

            auto* raw = element.get();
            if (open.empty())
                root = std::move (element);
            else
                open.back().children.push_back (std::move (element));

            open.push_back ({ raw, {} });
        }

        void end()
        {
            if (failed || open.empty())
                return;

            auto& frame = open.back();
            for (auto child = frame.children.rbegin(); child != frame.children.rend(); ++child)
                frame.element->prependChildElement (child->release());

            open.pop_back();
        }

        static void XMLCALL startElement (void* self, const XML_Char* tag, const XML_Char** attributes)
        {
            static_cast<TreeBuilder*> (self)->start (tag, attributes);
        }

        static void XMLCALL endElement (void* self, const XML_Char*)
        {
            static_cast<TreeBuilder*> (self)->end();
        }

        // A DOCTYPE may declare entities; none of our documents has one.
        static void XMLCALL startDoctype (void* self, const XML_Char*, const XML_Char*, const XML_Char*, int)
        {
            static_cast<TreeBuilder*> (self)->fail();
        }
    };

    /** Windows-1252 as JUCE reads it, for expat's single-byte encoding table. */
    int XMLCALL windows1252 (void*, const XML_Char* encodingName, XML_Encoding* info)
    {
        if (std::string (encodingName) != "windows-1252")
            return XML_STATUS_ERROR;

        for (int byte = 0; byte < 256; ++byte)
            info->map[byte] = (int) juce::CharacterFunctions::getUnicodeCharFromWindows1252Codepage ((juce::uint8) byte);

        info->data = nullptr;
        info->convert = nullptr;
        info->release = nullptr;
        return XML_STATUS_OK;
    }

    struct ParserDeleter
    {
        void operator() (XML_Parser p) const { XML_ParserFree (p); }
    };
} // namespace

std::unique_ptr<juce::XmlElement> readOutsideXml (const void* data, size_t size, XmlBytes bytes)
{
    const auto* text = static_cast<const char*> (data);
    if (text == nullptr)
        size = 0;

    // The encoding given here overrides whatever the document declares.
    const bool utf8 = bytes == XmlBytes::utf8 || juce::CharPointer_UTF8::isValidString (text, (int) juce::jmin (size, (size_t) std::numeric_limits<int>::max()));
    const std::unique_ptr<XML_ParserStruct, ParserDeleter> parser (XML_ParserCreate (utf8 ? "UTF-8" : "windows-1252"));
    if (parser == nullptr)
        return nullptr;

    XML_SetUnknownEncodingHandler (parser.get(), windows1252, nullptr);
    TreeBuilder builder (parser.get());

    // In pieces, as expat counts lengths in ints.
    constexpr size_t piece = 1 << 20;
    for (size_t done = 0;;)
    {
        const auto n = juce::jmin (piece, size - done);
        const bool last = done + n == size;

        if (XML_Parse (parser.get(), text + done, (int) n, last ? XML_TRUE : XML_FALSE) != XML_STATUS_OK || builder.failed)
            return nullptr;

        done += n;
        if (last)
            break;
    }

    return std::move (builder.root);
}

std::unique_ptr<juce::XmlElement> readBinaryXml (const void* data, int sizeInBytes)
{
    constexpr juce::uint32 magic = 0x21324356;   // "VC2!", as juce::AudioProcessor::copyXmlToBinary writes it

    if (data == nullptr || sizeInBytes <= 8 || juce::ByteOrder::littleEndianInt (data) != magic)
        return nullptr;

    const auto length = (int) juce::ByteOrder::littleEndianInt (juce::addBytesToPointer (data, 4));
    if (length <= 0)
        return nullptr;

    // The text ends at its terminating zero, as a string made from it would.
    const auto* text = static_cast<const char*> (data) + 8;
    const auto* end = text + juce::jmin (sizeInBytes - 8, length);
    if (const auto* zero = std::memchr (text, 0, (size_t) (end - text)))
        end = static_cast<const char*> (zero);

    return readOutsideXml (text, (size_t) (end - text));
}

} // namespace Ovra
