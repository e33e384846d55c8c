/*
 * Shows one SVG drawable as a child component, stretched to the component's bounds and recoloured
 * whenever the theme tree changes. The constructor parses the file and calls setDrawable, which
 * swaps lastColour for the current theme colour. lastColour then records the colour now in the
 * picture, so each later theme change replaces that colour.
 */
#include "app/nuImage.h"

#include "app/MasterLf.h"
#include "model/SafeXml.h"
#include "model/staticIDs.h"

nuImage::nuImage (MasterLf& masterLf, juce::ValueTree appTree,
                  const juce::String& applicationName, const juce::String& fileName,
                  int colourIndexToUse)
    : lf (masterLf)
{
    themeTree = appTree.getChildWithName (iTheme);
    // Any property change in the theme tree triggers a recolour and a refit.
    themeTree.addListener (this);

    colourIndex = colourIndexToUse;

    resourcesFolder = juce::File::getSpecialLocation (juce::File::userDocumentsDirectory)
                          .getChildFile ("Fernhollow")
                          .getChildFile (applicationName)
                          .getChildFile ("Resources");

    // A missing, malformed or non-SVG file leaves the component without a picture.
    if (auto svg = SafeXml::parseFile (resourcesFolder.getChildFile (fileName)))
        drawable = juce::Drawable::createFromSVG (*svg);

    // The first setDrawable call replaces the SVG's black parts.
    lastColour = juce::Colours::black;
    setDrawable();
}

nuImage::~nuImage()
{
    // The listener is removed so the tree cannot call back into a destroyed component.
    themeTree.removeListener (this);
}

void nuImage::setDrawable()
{
    const auto colour = lf.getThemeColour (colourIndex);

    if (drawable != nullptr)
    {
        // Only parts drawn in lastColour change. Every other colour in the picture stays as it is.
        drawable->replaceColour (lastColour, colour);
        addAndMakeVisible (drawable.get());
    }

    lastColour = colour;
}

// The component draws nothing itself; the drawable child does the painting.
void nuImage::paint (juce::Graphics&)
{
}

void nuImage::resized()
{
    if (drawable == nullptr || getWidth() <= 0 || getHeight() <= 0)
        return;

    const auto bounds = drawable->getDrawableBounds();

    // A picture with empty bounds gets the identity transform, since an empty rectangle cannot be
    // scaled to fit.
    if (bounds.isEmpty())
        drawable->setTransform ({});
    else
        drawable->setTransform (juce::RectanglePlacement (juce::RectanglePlacement::stretchToFit)
                                    .getTransformToFit (bounds, getLocalBounds().toFloat()));
}

void nuImage::valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&)
{
    setDrawable();
    resized();
}
