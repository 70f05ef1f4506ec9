// Where an element lies on the page, named for a reader: what the pages' debug aids write.

export interface ElementBox {
  what: string;
  left: number;
  top: number;
  right: number;
  bottom: number;
}

export function elementBox(el: Element, what: string): ElementBox {
  const r = el.getBoundingClientRect();
  return { what, left: r.left, top: r.top, right: r.right, bottom: r.bottom };
}
