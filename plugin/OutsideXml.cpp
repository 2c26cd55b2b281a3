// Ovra — reading XML that comes from outside: patch and bank files, host state.
// SPDX-License-Identifier: GPL-3.0-or-later
#include "OutsideXml.h"

#include "XmlCharacters.h"

#include <expat.h>

#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

namespace Ovra
{

namespace
{
    struct Name
    {
        juce::String text;
        juce::Identifier id;
    };

    /** An element's start tag with its names interned. */
    struct Start
    {
        int depth;
        const Name& tag;
        const XML_Char** attributes;                       // name, value, name, value, ..., null
        const std::vector<const Name*>& attributeNames;    // one per pair
    };

    /** Runs expat over a document within the limits above and hands on each start tag. */
    class LimitedParse
    {
    public:
        LimitedParse (XML_Parser p, std::function<void (const Start&)> startHandler)
            : parser (p), onStart (std::move (startHandler))
        {
            XML_SetUserData (parser, this);
            XML_SetElementHandler (parser, startElement, endElement);
            XML_SetStartDoctypeDeclHandler (parser, startDoctype);
        }

        bool failed = false;

    private:
        XML_Parser parser;
        std::function<void (const Start&)> onStart;
        int depth = 0, elements = 0;
        std::unordered_map<std::string, Name> names;
        std::vector<const Name*> attributeNames;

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
            if (failed || tagName == nullptr || depth >= maxXmlDepth || ++elements > maxXmlElements)
                return fail();

            // expat has refused the document if a name repeats within an element.
            attributeNames.clear();
            for (auto** a = attributes; *a != nullptr; a += 2)
            {
                const auto* attributeName = name (a[0]);
                if (attributeName == nullptr)
                    return fail();
                attributeNames.push_back (attributeName);
            }

            onStart ({ depth++, *tagName, attributes, attributeNames });
        }

        static void XMLCALL startElement (void* self, const XML_Char* tag, const XML_Char** attributes)
        {
            static_cast<LimitedParse*> (self)->start (tag, attributes);
        }

        static void XMLCALL endElement (void* self, const XML_Char*)
        {
            --static_cast<LimitedParse*> (self)->depth;
        }

        // A DOCTYPE may declare entities; none of our documents has one.
        static void XMLCALL startDoctype (void* self, const XML_Char*, const XML_Char*, const XML_Char*, int)
        {
            static_cast<LimitedParse*> (self)->fail();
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

    /** Parses the whole document, handing each start tag on; false when it is refused. */
    bool parse (const char* text, size_t size, XmlBytes bytes, const std::function<void (const Start&)>& onStart)
    {
        if (text == nullptr)
            size = 0;

        // The encoding given here overrides whatever the document declares.
        const bool utf8 = bytes == XmlBytes::utf8 || juce::CharPointer_UTF8::isValidString (text, (int) juce::jmin (size, (size_t) std::numeric_limits<int>::max()));
        const std::unique_ptr<XML_ParserStruct, ParserDeleter> parser (XML_ParserCreate (utf8 ? "UTF-8" : "windows-1252"));
        if (parser == nullptr)
            return false;

        // Only markup is rewritten, which is ASCII in either encoding.
        const auto rewritten = unreadableReferencesAsSpaces ({ text, size });
        if (rewritten.has_value())
        {
            text = rewritten->data();
            size = rewritten->size();
        }

        XML_SetUnknownEncodingHandler (parser.get(), windows1252, nullptr);
        LimitedParse limited (parser.get(), onStart);

        // In pieces, as expat counts lengths in ints.
        constexpr size_t piece = 1 << 20;
        for (size_t done = 0;;)
        {
            const auto n = juce::jmin (piece, size - done);
            const bool last = done + n == size;

            if (XML_Parse (parser.get(), text + done, (int) n, last ? XML_TRUE : XML_FALSE) != XML_STATUS_OK || limited.failed)
                return false;

            done += n;
            if (last)
                return true;
        }
    }

    /** Builds the element tree from the start tags. An element is complete once a start at its
        own depth or above comes, or the document ends; its children wait in its frame until
        then and are put in front one by one, since JUCE's append walks the whole child list
        each time. */
    class TreeBuilder
    {
    public:
        void start (const Start& s)
        {
            closeDeeperThan (s.depth);

            auto element = std::make_unique<juce::XmlElement> (s.tag.text);
            for (size_t k = 0; k < s.attributeNames.size(); ++k)
                element->setAttribute (s.attributeNames[k]->id, juce::String (juce::CharPointer_UTF8 { s.attributes[2 * k + 1] }));

            auto* raw = element.get();
            if (open.empty())
                root = std::move (element);
            else
                open.back().children.push_back (std::move (element));

            open.push_back ({ raw, {} });
        }

        std::unique_ptr<juce::XmlElement> finish()
        {
            closeDeeperThan (0);
            return std::move (root);
        }

    private:
        struct Frame
        {
            juce::XmlElement* element;
            std::vector<std::unique_ptr<juce::XmlElement>> children;
        };

        std::vector<Frame> open;
        std::unique_ptr<juce::XmlElement> root;

        void closeDeeperThan (int depth)
        {
            for (; open.size() > (size_t) depth; open.pop_back())
            {
                auto& frame = open.back();
                for (auto child = frame.children.rbegin(); child != frame.children.rend(); ++child)
                    frame.element->prependChildElement (child->release());
            }
        }
    };
} // namespace

const char* OutsideElement::find (const char* name) const noexcept
{
    for (auto* a = attributes; *a != nullptr; a += 2)
        if (std::strcmp (a[0], name) == 0)
            return a[1];

    return nullptr;
}

std::unique_ptr<juce::XmlElement> readOutsideXml (const void* data, size_t size, XmlBytes bytes)
{
    TreeBuilder builder;
    if (! parse (static_cast<const char*> (data), size, bytes, [&builder] (const Start& s) { builder.start (s); }))
        return nullptr;

    return builder.finish();
}

bool visitOutsideXml (const void* data, size_t size, const std::function<void (const OutsideElement&)>& visit)
{
    return parse (static_cast<const char*> (data), size, XmlBytes::utf8,
                  [&visit] (const Start& s) { visit ({ s.depth, s.tag.text, s.attributes }); });
}

std::optional<std::string_view> binaryXmlText (const void* data, int sizeInBytes)
{
    constexpr juce::uint32 magic = 0x21324356;   // "VC2!", as juce::AudioProcessor::copyXmlToBinary writes it

    if (data == nullptr || sizeInBytes <= 8 || juce::ByteOrder::littleEndianInt (data) != magic)
        return std::nullopt;

    const auto length = (int) juce::ByteOrder::littleEndianInt (juce::addBytesToPointer (data, 4));
    if (length <= 0)
        return std::nullopt;

    // The text ends at its terminating zero, as a string made from it would.
    const auto* text = static_cast<const char*> (data) + 8;
    const auto* end = text + juce::jmin (sizeInBytes - 8, length);
    if (const auto* zero = std::memchr (text, 0, (size_t) (end - text)))
        end = static_cast<const char*> (zero);

    return std::string_view (text, (size_t) (end - text));
}

} // namespace Ovra
