// saved_state.cpp: moving one field of the saved-state image between the
// image and its owner's state, by the field's binding.
#include "core/saved_state.h"

#include "core/coding.h"

namespace core {

// Copies one field between the image and its owner's variables, in either direction. The member
// gives the offset and size, the binding the conversion; both switches must treat a binding alike,
// or a saved image would load differently. Only a Custom load can report failure.
bool LoadSavedField(const SavedField& field, std::span<const std::uint8_t, kSavedStateSize> image,
                    SavedStrings strings) {
  const SavedSpan& span = savedSpan(field.member);
  const std::uint8_t* at = image.data() + span.offset;
  switch (field.binding) {
    case SavedBinding::Word:
      *field.target.word = getSigned16(at);
      return true;
    case SavedBinding::Flag:
      *field.target.flag = get16(at) != 0;
      return true;
    case SavedBinding::Words:
      // The size counts bytes and each word takes two: a size of 10 moves five words, at offsets 0
      // to 8.
      for (int i = 0; i < span.size / 2; ++i) field.target.words[i] = get16(at + 2 * i);
      return true;
    case SavedBinding::Custom:
      // The owner's function gets only its own bytes, indexed from 0.
      return field.load(image.subspan(static_cast<std::size_t>(span.offset), static_cast<std::size_t>(span.size)),
                        strings);
  }
  return true;
}

void SaveSavedField(const SavedField& field, std::span<std::uint8_t, kSavedStateSize> image, SavedStrings strings) {
  const SavedSpan& span = savedSpan(field.member);
  std::uint8_t* at = image.data() + span.offset;
  switch (field.binding) {
    case SavedBinding::Word:
      put16(at, static_cast<unsigned>(*field.target.word));
      return;
    case SavedBinding::Flag:
      // Loading takes any non-zero word as true, not just 0xFFFF.
      put16(at, *field.target.flag ? 0xFFFF : 0);
      return;
    case SavedBinding::Words:
      for (int i = 0; i < span.size / 2; ++i) put16(at + 2 * i, field.target.words[i]);
      return;
    case SavedBinding::Custom:
      field.save(image.subspan(static_cast<std::size_t>(span.offset), static_cast<std::size_t>(span.size)), strings);
      return;
  }
}

}  // namespace core
